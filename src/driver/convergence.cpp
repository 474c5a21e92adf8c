#include "driver/convergence.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestal {

bool meets_rule(const PassFigures& f, double tol) {
  // NaN figures (no previous pass, no spread) fail both comparisons.
  return std::fabs(f.loglik_change) <= tol && f.r_previous >= 1.0 - tol;
}

ext correlation(std::span<const real> a, std::span<const real> b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n < 2) return std::numeric_limits<ext>::quiet_NaN();
  ext ma = 0, mb = 0;
  for (std::size_t k = 0; k < n; ++k) {
    ma += static_cast<ext>(a[k]);
    mb += static_cast<ext>(b[k]);
  }
  ma /= static_cast<ext>(n);
  mb /= static_cast<ext>(n);
  ext sab = 0, saa = 0, sbb = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const ext da = static_cast<ext>(a[k]) - ma, db = static_cast<ext>(b[k]) - mb;
    sab += da * db;
    saa += da * da;
    sbb += db * db;
  }
  if (saa <= 0 || sbb <= 0) return std::numeric_limits<ext>::quiet_NaN();
  return sab / std::sqrt(saa * sbb);
}

PassFigures ConvergenceTrack::end_pass(const Store& st, int pass, ext loglik) {
  PassFigures f;
  f.pass = pass;
  f.loglik = loglik;
  std::vector<real> now[2];
  for (int i = 1; i <= st.nlegtot; ++i) {
    if (st.lcong(i) < st.nfirst || st.lcong(i) > st.nlast) continue;
    for (int d = 1; d <= st.ns && d <= 2; ++d) now[d - 1].push_back(st.xleg(i, d));
  }
  if (have_previous_) {
    f.loglik_change = previous_loglik_ != 0 ? (loglik - previous_loglik_) / std::fabs(previous_loglik_)
                                            : std::numeric_limits<ext>::quiet_NaN();
    for (int d = 0; d < st.ns && d < 2; ++d) {
      const ext r = correlation(previous_[d], now[d]);
      // The smaller of the dimensions; NaN in any dimension makes it NaN.
      if (d == 0 || std::isnan(r) || r < f.r_previous) f.r_previous = r;
    }
  }
  have_previous_ = true;
  previous_loglik_ = loglik;
  previous_[0] = std::move(now[0]);
  previous_[1] = std::move(now[1]);
  return f;
}

namespace {

std::string figure(const char* format, ext v) {
  if (!std::isfinite(v)) return "NA";
  char buf[40];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace

std::string pass_figures_line(const PassFigures& f, int last_pass) {
  return "pass " + std::to_string(f.pass) + "/" + std::to_string(last_pass) + "  loglik " +
         figure("%.3f", f.loglik) + "  change " + figure("%.2e", f.loglik_change) + "  r previous " +
         figure("%.6f", f.r_previous);
}

std::string verdict_text(bool converged, const PassFigures& last, double tol) {
  const std::string t = figure("%g", tol);
  if (converged) return "converged at pass " + std::to_string(last.pass) + " (tolerance " + t + ")";
  if (std::isnan(last.loglik_change))
    return "not converged (tolerance " + t + "; a single pass has nothing to compare)";
  return "not converged (tolerance " + t + ": last change " + figure("%.2e", last.loglik_change) +
         ", r previous " + figure("%.6f", last.r_previous) + ")";
}

}  // namespace kestal
