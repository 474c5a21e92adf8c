// Internals of the roll-call estimation, exposed for the tests and the
// benchmark: the two phases and an optional trace of what each iteration of
// a phase did.
#pragma once

#include "rollcall/rollcall.hpp"
#include "rollcall/rollcall_trials.hpp"
#include "store/store.hpp"

namespace kestal {

// Search constants (single precision).
inline constexpr real kSpreadFloor = 0.001f;  // |spread| at or below this is replaced
inline constexpr real kSpreadReset = 0.03f;   // the replacement spread
inline constexpr real kDirTol = 0.0001f;      // per-vote spread direction that ends the spread phase
inline constexpr real kStep = 0.01f;          // distance between consecutive trials
inline constexpr real kImproveTol = 0.0001f;  // gain in geometric mean that still continues a phase
inline constexpr int kTrials = 25;            // trials per line search
inline constexpr int kMaxIter = 10;           // iterations per phase
inline constexpr int kCycles = 5;             // spread phase + midpoint phase cycles

// What one phase did, iteration by iteration (filled when a trace is given).
struct RcPhaseTrace {
  int niter = 0;                // iterations that ran a line search
  bool stopped_on_dir = false;  // ended by the direction test / a zero direction
  int ntrial[kMaxIter] = {};    // trials of each line search
  int chosen[kMaxIter] = {};    // trial number kept
  bool reset[kMaxIter] = {};    // a spread was reset to kSpreadReset
  real best[kMaxIter] = {};     // highest geometric mean of the line search
  real mid[kMaxIter][2] = {};   // midpoint after the iteration
  real spr[kMaxIter][2] = {};   // spreads after the iteration
};

// The roll call being estimated, the count of kernel evaluations made and
// the last kernel results.
struct RcContext {
  RollCall rc;
  long evals = 0;
  RcKernelFit last;
};

// Evaluates the kernel at (tmid, tspr) into ctx.last and counts it.
void rc_eval(RcContext& ctx, const real* tmid, const real* tspr);

// The same for every trial point of a line search in one sweep: g[t] the
// geometric mean of trial t; ctx.last keeps the vote count and the
// log-likelihood of the last trial, and every trial is counted. Stops the
// run on a probit argument that is not a number.
void rc_eval_trials(RcContext& ctx, const RcTrialPoints& trials, real* g);

void rc_spread_phase(RcContext& ctx, real* tmid, real* tspr, RcPhaseTrace* trace = nullptr);
void rc_midpoint_phase(RcContext& ctx, real* tmid, real* tspr, RcPhaseTrace* trace = nullptr);

}  // namespace kestal
