// The roll-call kernel's value path for every trial point of a line search at
// once: one sweep over the roll call's voters, each trial keeping its own
// single-precision running sum in row order, so that every trial's
// log-likelihood has the bits rollcall_loglik_value gives for that point alone.
//
// Reads only what it is handed (no store, no state kept between calls): it may
// run on many threads at once.
#pragma once

#include <cstdint>

#include "likelihood/lanes.hpp"
#include "store/store.hpp"

namespace kestal {

// Trial points of one line search.
struct RcTrialPoints {
  int n = 0;                          // trial points, 1..kMaxTrialPoints
  real mid[2][kMaxTrialPoints] = {};  // mid[d][t]: midpoint of trial t
  real spr[2][kMaxTrialPoints] = {};  // spr[d][t]: spreads of trial t
};

// One roll call's voters: row k (0-based) votes vote_at(codes, k) (kVoteYea,
// kVoteNay, kVoteMiss) from position (x[0][k], x[1][k]).
struct RcVoters {
  int ns = 1;  // dimensions, 1 or 2
  int nl = 0;  // rows
  const std::uint8_t* codes = nullptr;
  const real* x[2] = {nullptr, nullptr};
  real w[3] = {};  // w(1..ns), then beta
};

struct RcTrialSums {
  int nv = 0;        // votes cast (the same for every trial)
  bool nan = false;  // a probit argument was not a number (the caller stops)
};

// loglik[t], t < pts.n: the log-likelihood of trial t. `isa` chooses the
// kernels' build (one the machine runs: lane_isa_available); every build gives
// the same bits.
RcTrialSums rollcall_loglik_trials(const RcVoters& v, const RcTrialPoints& pts, const NormalTables& tab,
                                   real* loglik, LaneIsa isa = lane_isa());

}  // namespace kestal
