// Internals of the roll-call estimation, exposed for the tests and the
// benchmark: the two phases and an optional trace of what each iteration of
// a phase did.
#pragma once

#include "rollcall/prollc2_trials.hpp"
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

// The roll call being estimated and the count of kernel evaluations made.
struct RcContext {
  const Store* st = nullptr;
  int c = 0, jj = 0, nl = 0, off = 0;
  const NormalTables* tab = nullptr;
  long evals = 0;
  // Last kernel results.
  int nv = 0;
  real loglik = 0;
  real gmid[2] = {}, gspr[2] = {};
  Counts counts;
};

// Evaluates the kernel at (tmid, tspr) into ctx and counts it.
void rc_eval(RcContext& ctx, const real* tmid, const real* tspr);

// The same without the direction sums (trial points).
void rc_eval_value(RcContext& ctx, const real* tmid, const real* tspr);

// The same for every trial point of a line search in one sweep: g[t] the
// geometric mean of trial t; ctx keeps the vote count and the log-likelihood
// of the last trial, and counts every trial. Stops the run on a probit
// argument that is not a number.
void rc_eval_trials(RcContext& ctx, const RcTrialPoints& trials, real* g);

void rc_spread_phase(RcContext& ctx, real* tmid, real* tspr, RcPhaseTrace* trace = nullptr);
void rc_midpoint_phase(RcContext& ctx, real* tmid, real* tspr, RcPhaseTrace* trace = nullptr);

// rcint2 itself; returns the number of kernel evaluations made and leaves
// the counters of the estimate in `counts`.
long rcint2_run(const Store& st, int c, int jj, int nl, int& nv, int off, real& loglik, real* tmid,
                real* tspr, const NormalTables& tab, Counts& counts);

}  // namespace kestal
