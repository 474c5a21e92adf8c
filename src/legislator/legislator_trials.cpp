// Every trial point of a legislator line search in one sweep over his votes.
//
// For each served congress the trials' positions are formed lane by lane; for
// each vote the trials are the lanes of fixed-length loops (8, 16 or 32 lanes,
// the unused ones repeating the last trial) that the compiler keeps in vector
// registers. Each lane does exactly the operations of legislator_loglik for its
// point: the offsets from the outcomes in double rounded to single, their
// squares in single, the weighted sums in double, the exponentials (by
// vexp_core, unsure lanes redone by sexp), the probit argument, the table
// entry and the single-precision running sum. The table entries (of the
// exponential and of the normal table) are gathered for all lanes at once.
//
// The sweeps (legislator_trials_sweep.inc) are built for the baseline and, on
// x86-64, for AVX2 and AVX-512; lane_isa() picks the widest this machine runs.

#include "legislator/legislator_trials.hpp"

#include <cstdint>

#include "likelihood/lanes.hpp"
#include "likelihood/vexp.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestal {

namespace {

#define KESTAL_SWEEP_FILE "legislator/legislator_trials_sweep.inc"
#include "likelihood/lane_builds.inc"
#undef KESTAL_SWEEP_FILE

}  // namespace

LegTrialSums legislator_loglik_trials(const LegVotes& v, const LegTrialCoefs& trials, const NormalTables& tab,
                                      real* L, LaneIsa isa) {
  const LaneTable lt(tab);
#if KESTAL_LANE_ISAS
  if (isa == LaneIsa::avx512) return avx512::sweep_any(v, trials, lt, L);
  if (isa == LaneIsa::avx2) return avx2::sweep_any(v, trials, lt, L);
#endif
  (void)isa;
  return baseline::sweep_any(v, trials, lt, L);
}

}  // namespace kestal
