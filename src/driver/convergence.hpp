// Convergence of the passes: at the end of every pass the relative change of
// the log-likelihood after the legislators and the correlation of the
// positions with those of the previous pass, and the rule that judges them.
#pragma once

#include <limits>
#include <span>
#include <string>
#include <vector>

#include "store/precision.hpp"
#include "store/store.hpp"

namespace kestal {

// The tolerance of the verdict when no other is asked for (`--converge`
// without a value is not accepted; a run without it is judged at this one).
inline constexpr double kDefaultTolerance = 1e-3;

// The figures of the end of a pass. NaN where there is no previous pass (the
// first pass of a run) or no spread to correlate.
struct PassFigures {
  int pass = 0;
  ext loglik = 0;  // whole-matrix log-likelihood after the legislator phase
  // (L - L_previous) / |L_previous|, the previous pass's L of the same run.
  ext loglik_change = std::numeric_limits<ext>::quiet_NaN();
  // Correlation of the positions of the rows of congresses nfirst..nlast with
  // the previous pass's; in two dimensions the smaller of the two.
  ext r_previous = std::numeric_limits<ext>::quiet_NaN();
};

// The rule: a pass meets it at tolerance tol when it has a previous pass,
// |loglik_change| <= tol and r_previous >= 1 - tol.
bool meets_rule(const PassFigures& f, double tol);

// Pearson correlation of a and b (equal sizes, at least two values), in
// double; NaN when either has no spread.
ext correlation(std::span<const real> a, std::span<const real> b);

// The figures of one pass after another: keeps the previous pass's
// log-likelihood and positions.
class ConvergenceTrack {
 public:
  // The figures of pass `pass` from the store's positions (rows of the
  // estimated congresses) and the log-likelihood after the legislators.
  PassFigures end_pass(const Store& st, int pass, ext loglik);

 private:
  bool have_previous_ = false;
  ext previous_loglik_ = 0;
  std::vector<real> previous_[2];
};

// The line shown on standard error at the end of a pass, e.g.
//   pass 3/10  loglik -130781.027  change 7.03e-03  r previous 0.99839
std::string pass_figures_line(const PassFigures& f, int last_pass);

// The verdict of a run for standard error: "converged at pass P (tolerance
// T)" or "not converged (tolerance T: ...)" with the last pass's figures.
std::string verdict_text(bool converged, const PassFigures& last, double tol);

}  // namespace kestal
