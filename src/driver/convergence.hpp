// Convergence of the passes. At the end of every pass: the relative change of
// the log-likelihood after the legislators and the correlation of the
// positions with those of the previous pass (fit.csv), and the figures the
// verdict is judged on: how far the pass moved the positions, beta and the
// weight and how much it gained, and how much more the drift of the passes
// still has to give (a line search along the pass's own move, judged by the
// whole-matrix log-likelihood).
#pragma once

#include <array>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "store/precision.hpp"
#include "store/store.hpp"

namespace kestal {

// The tolerance of the verdict when no other is asked for (`--converge`
// without a value, and a run without --converge, are judged at this one): the
// median change of the positions, in the units of the space, that the last
// window of passes and the passes after it may still make.
inline constexpr double kDefaultTolerance = 0.005;
// The gain of the log-likelihood per vote allowed at tolerance T is T times
// this (1e-6 at the default: 0.5 on the Senate 100-108, 2 on the House
// 100-108); beta may still move by T times its value, the weight by T.
inline constexpr double kLoglikPerVoteFactor = 2e-4;
// The window of the verdict: the changes over this many passes. A shorter
// one is fooled by the quiet spells between the steps of beta's search.
inline constexpr int kVerdictWindow = 30;
// The largest ratio of one window's change to the previous window's that the
// projection uses (a change that does not shrink counts as shrinking by 5 %
// a window); without a previous window the projection assumes it.
inline constexpr double kMaxWindowRatio = 0.95;

// The figures of the end of a pass. NaN where there is no previous pass (the
// first pass of a run) or no spread to correlate.
struct PassFigures {
  int pass = 0;
  ext loglik = 0;  // whole-matrix log-likelihood after the legislator phase
  // (L - L_previous) / |L_previous|, L_previous at the start of the pass
  // (the previous pass's end, unless an extrapolation moved it).
  ext loglik_change = std::numeric_limits<ext>::quiet_NaN();
  // Correlation of the positions of the rows of congresses nfirst..nlast with
  // those the pass started from; in two dimensions the smaller of the two.
  ext r_previous = std::numeric_limits<ext>::quiet_NaN();
  // The figures of the verdict.
  long long votes = 0;  // votes of the whole-matrix evaluation
  int ns = 1;
  double beta = 0, weight = 0;  // at the end of the pass
  int window = 0;               // passes the changes below are over (0: none yet)
  // Over the window, and projected to the end of the passes (the change
  // over the window over 1 - r, r the ratio of the window's change to the
  // previous window's): the median change of the positions per dimension,
  // the gain of the log-likelihood, the change of beta and of the weight.
  double move[2] = {0, 0}, move_projected[2] = {0, 0};
  double gain = 0, gain_projected = 0;
  double beta_move = 0, beta_projected = 0;
  double weight_move = 0, weight_projected = 0;
};

// The verdict on a pass at tolerance T: converged when a whole window of
// passes lies behind it and, projected to the end of the passes,
//   - positions: the median change at most T in every dimension;
//   - log-likelihood: the gain at most T * kLoglikPerVoteFactor per vote;
//   - beta: the change at most T * beta;
//   - the weight (two dimensions): the change at most T.
// `drifting` names what still moves, e.g. "beta (7.628: 0.200 more
// projected over 30 passes; tolerance 0.038)".
struct Verdict {
  bool converged = false;
  std::vector<std::string> drifting;
};
Verdict judge(const PassFigures& f, double tol);

// The rule of runs made before the verdict above (their run.json has no
// verdict): |loglik_change| <= tol and r_previous >= 1 - tol.
bool meets_rule(const PassFigures& f, double tol);

// Pearson correlation of a and b (equal sizes, at least two values), in
// double; NaN when either has no spread.
ext correlation(std::span<const real> a, std::span<const real> b);

// One pass's end as the verdict compares it.
struct PassPoint {
  ext loglik = 0;
  double beta = 0, weight = 0;
  std::array<std::vector<real>, 2> x;
};

// The figures of one pass after another: keeps the points the passes
// started from and the ends of the last 2 * kVerdictWindow passes.
class ConvergenceTrack {
 public:
  // At the start of a pass after the first of the run, when the store no
  // longer holds the previous pass's end (an extrapolation moved it): the
  // point the pass starts from and its log-likelihood (for loglik_change
  // and r_previous; the verdict's window compares the ends of the passes,
  // so a step's move counts in it).
  void restart_from(const Store& st, ext loglik);
  // The figures of pass `pass` from the store's positions (rows of the
  // estimated congresses) and weights and the log-likelihood after the
  // legislators (with its votes).
  PassFigures end_pass(const Store& st, int pass, ext loglik, long long votes);

 private:
  std::vector<PassPoint> ends_;  // oldest first, at most 2 * kVerdictWindow + 1
  PassPoint start_;              // where the pass started
  bool have_start_ = false;
};

// The line shown on standard error at the end of a pass, e.g.
//   pass 3/10  loglik -130781.027  change 7.03e-03  r previous 0.99839
std::string pass_figures_line(const PassFigures& f, int last_pass);

// The verdict of a run for standard error: "converged at pass P (tolerance
// T)" or "not converged at pass P (tolerance T; still moving: ...)".
std::string verdict_text(const Verdict& v, const PassFigures& last, double tol);

}  // namespace kestal
