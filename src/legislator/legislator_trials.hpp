// The legislator evaluation's value path for every trial point of a
// coefficient line search at once: one sweep over the legislator's votes, each
// trial keeping its own single-precision running sum in vote order, so that
// every trial's L has the bits legislator_loglik gives for that point alone.
//
// Reads only what it is handed (no store, no state kept between calls) and
// writes nothing but its results: it may run on many threads at once. Unlike
// legislator_loglik it leaves no rows (the search evaluates the kept point in
// full afterwards, which leaves them).
#pragma once

#include <cstdint>

#include <array>

#include "legislator/legislator.hpp"
#include "likelihood/lanes.hpp"
#include "store/store.hpp"

namespace kestal {

// One served congress of the legislator: its vote codes on roll calls
// j = roff + jj, jj = 1..nrc, at vote_at(codes, jj - 1), and the time basis
// there.
struct LegServedRow {
  const std::uint8_t* codes = nullptr;
  int roff = 0;
  int nrc = 0;
  real tb[4] = {};  // (1, P1, P2, P3) at the congress's time value
};

// Everything the votes of one legislator are evaluated against.
struct LegVotes {
  int ns = 1;    // dimensions, 1 or 2
  int mdeg = 0;  // coefficient rows 1..mdeg+1 enter the positions
  int nserv = 0;
  const LegServedRow* rows = nullptr;       // rows[l], l < nserv
  const std::uint8_t* rcok = nullptr;       // rcok[j - 1]: roll call j enters
  const real* mid[2] = {nullptr, nullptr};  // mid[d][j - 1]
  const real* spr[2] = {nullptr, nullptr};  // spr[d][j - 1]
  real w[3] = {};                           // w(1..ns), then beta
};

// The votes of legislator `id` as the sweep reads them, from the store: his
// served congresses of the range st.nfirst..st.nlast in order (at most
// kBasisRows), each with his vote codes, the offset and the count
// (kcong(c,2)) of its roll calls, and row l of tbasis; the roll calls'
// usable flags and points and the weights w(1..ns+1). The served rows are
// laid out in `rows`, which the result points into.
LegVotes legislator_votes(const Store& st, int id, const Basis& tbasis, int mdeg,
                          std::array<LegServedRow, kBasisRows>& rows);

// Coefficients of each trial: coef[t][jo - 1][d] is coef(jo, d + 1).
struct LegTrialCoefs {
  int n = 0;  // trials, 1..kMaxTrialPoints
  real coef[kMaxTrialPoints][4][2] = {};
};

struct LegTrialSums {
  int nv = 0;        // votes counted (the same for every trial)
  bool nan = false;  // a probit argument was not a number (the caller stops)
};

// L[t], t < trials.n: the log-likelihood of trial t. `isa` chooses the
// kernels' build (one the machine runs: lane_isa_available); every build gives
// the same bits.
LegTrialSums legislator_loglik_trials(const LegVotes& v, const LegTrialCoefs& trials, const NormalTables& tab,
                                      real* L, LaneIsa isa = lane_isa());

}  // namespace kestal
