// Every trial point of a roll-call line search in one sweep over the voters.
//
// For each voter the trials are the lanes of fixed-length loops (8, 16 or 32
// lanes, the unused ones repeating the last trial), so the compiler keeps them
// in vector registers: the differences and squares in single precision, the
// weighted sums in double, the exponentials by vexp_core (lanes it is unsure
// of redone by sexp), the probit argument, the table entry, and the
// single-precision running sum of each trial. The table entries (of the
// exponential and of the normal table) are gathered for all lanes at once.
// Each lane does exactly the operations of rollcall_loglik_value's
// single-point pass, so the sums carry the same bits.
//
// The sweeps (rollcall_trials_sweep.inc) are built for the baseline and, on
// x86-64, for AVX2 and AVX-512; lane_isa() picks the widest this machine runs.

#include "rollcall/rollcall_trials.hpp"

#include <cstdint>

#include "likelihood/lanes.hpp"
#include "likelihood/vexp.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestal {

namespace {

#define KESTAL_SWEEP_FILE "rollcall/rollcall_trials_sweep.inc"
#include "likelihood/lane_builds.inc"
#undef KESTAL_SWEEP_FILE

}  // namespace

RcTrialSums rollcall_loglik_trials(const RcVoters& v, const RcTrialPoints& pts, const NormalTables& tab,
                                   real* loglik, LaneIsa isa) {
  const LaneTable lt(tab);
#if KESTAL_LANE_ISAS
  if (isa == LaneIsa::avx512) return avx512::sweep_any(v, pts, lt, loglik);
  if (isa == LaneIsa::avx2) return avx2::sweep_any(v, pts, lt, loglik);
#endif
  (void)isa;
  return baseline::sweep_any(v, pts, lt, loglik);
}

}  // namespace kestal
