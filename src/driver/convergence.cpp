#include "driver/convergence.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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

namespace {

std::string figure(const char* format, ext v) {
  if (!std::isfinite(v)) return "NA";
  char buf[40];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// Positions of the rows of congresses nfirst..nlast, per dimension.
void positions_of(const Store& st, std::array<std::vector<real>, 2>& x) {
  x[0].clear();
  x[1].clear();
  for (int i = 1; i <= st.nlegtot; ++i) {
    if (st.lcong(i) < st.nfirst || st.lcong(i) > st.nlast) continue;
    for (int d = 1; d <= st.ns && d <= 2; ++d) x[to_size(d - 1)].push_back(st.xleg(i, d));
  }
}

double median_abs_difference(const std::vector<real>& a, const std::vector<real>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n == 0) return std::numeric_limits<double>::quiet_NaN();
  std::vector<double> m(n);
  for (std::size_t k = 0; k < n; ++k) m[k] = std::fabs(static_cast<double>(a[k]) - static_cast<double>(b[k]));
  std::sort(m.begin(), m.end());
  return n % 2 == 1 ? m[n / 2] : 0.5 * (m[n / 2 - 1] + m[n / 2]);
}

}  // namespace

namespace {

PassPoint point_of(const Store& st, ext loglik) {
  PassPoint p;
  p.loglik = loglik;
  p.beta = static_cast<double>(st.w(st.ns + 1));
  p.weight = st.ns >= 2 ? static_cast<double>(st.w(2)) : 0.0;
  positions_of(st, p.x);
  return p;
}

// The change over a window over 1 - r, r the ratio of this window's change
// to the previous one's (at most kMaxWindowRatio; that when there is no
// previous window).
double projected(double now, double before, bool have_before) {
  double r = kMaxWindowRatio;
  if (have_before) r = before > 0 ? std::min(now / before, kMaxWindowRatio) : 0.0;
  return now / (1.0 - r);
}

}  // namespace

void ConvergenceTrack::restart_from(const Store& st, ext loglik) {
  if (ends_.empty()) return;
  start_ = point_of(st, loglik);
  have_start_ = true;
}

PassFigures ConvergenceTrack::end_pass(const Store& st, int pass, ext loglik, long long votes) {
  PassFigures f;
  f.pass = pass;
  f.loglik = loglik;
  f.votes = votes;
  f.ns = st.ns;
  PassPoint now = point_of(st, loglik);
  f.beta = now.beta;
  f.weight = now.weight;
  if (!ends_.empty()) {
    const PassPoint& previous = have_start_ ? start_ : ends_.back();
    f.loglik_change = previous.loglik != 0 ? (loglik - previous.loglik) / std::fabs(previous.loglik)
                                           : std::numeric_limits<ext>::quiet_NaN();
    for (int d = 0; d < st.ns && d < 2; ++d) {
      const ext r = correlation(previous.x[to_size(d)], now.x[to_size(d)]);
      // The smaller of the dimensions; NaN in any dimension makes it NaN.
      if (d == 0 || std::isnan(r) || r < f.r_previous) f.r_previous = r;
    }
  }
  have_start_ = false;
  ends_.push_back(std::move(now));
  if (ends_.size() > to_size(2 * kVerdictWindow + 1)) ends_.erase(ends_.begin());
  const std::size_t n = ends_.size();
  const std::size_t w = to_size(kVerdictWindow);
  if (n > w) {
    f.window = kVerdictWindow;
    const PassPoint& a = ends_[n - 1 - w];
    const PassPoint& b = ends_[n - 1];
    const bool have_before = n > 2 * w;
    const PassPoint* z = have_before ? &ends_[n - 1 - 2 * w] : nullptr;
    for (int d = 0; d < st.ns && d < 2; ++d) {
      const std::size_t k = to_size(d);
      f.move[k] = median_abs_difference(a.x[k], b.x[k]);
      const double before = z ? median_abs_difference(z->x[k], a.x[k]) : 0.0;
      f.move_projected[k] = projected(f.move[k], before, have_before);
    }
    f.gain = static_cast<double>(b.loglik - a.loglik);
    f.gain_projected =
        projected(std::max(f.gain, 0.0), z ? std::max(static_cast<double>(a.loglik - z->loglik), 0.0) : 0.0,
                  have_before);
    f.beta_move = b.beta - a.beta;
    f.beta_projected = projected(std::fabs(f.beta_move), z ? std::fabs(a.beta - z->beta) : 0.0, have_before);
    f.weight_move = b.weight - a.weight;
    f.weight_projected =
        projected(std::fabs(f.weight_move), z ? std::fabs(a.weight - z->weight) : 0.0, have_before);
  }
  return f;
}

Verdict judge(const PassFigures& f, double tol) {
  Verdict v;
  if (f.window == 0) {
    v.drifting.push_back("everything (the verdict needs " + std::to_string(kVerdictWindow) +
                         " passes after the first to compare)");
    return v;
  }
  const std::string over = " over " + std::to_string(f.window) + " passes";
  for (int d = 0; d < f.ns && d < 2; ++d) {
    const std::size_t k = to_size(d);
    if (f.move_projected[k] > tol)
      v.drifting.push_back("positions (dimension " + std::to_string(d + 1) + ": median change " +
                           figure("%.4f", f.move[k]) + over + ", " + figure("%.4f", f.move_projected[k]) +
                           " projected; tolerance " + figure("%g", tol) + ")");
  }
  const double lltol = tol * kLoglikPerVoteFactor * static_cast<double>(f.votes);
  if (f.gain_projected > lltol)
    v.drifting.push_back("log-likelihood (gain " + figure("%.2f", f.gain) + over + ", " +
                         figure("%.2f", f.gain_projected) + " projected; tolerance " + figure("%.2f", lltol) +
                         ")");
  if (f.beta_projected > tol * std::fabs(f.beta))
    v.drifting.push_back("beta (" + figure("%.3f", f.beta) + ": change " + figure("%.3f", f.beta_move) +
                         over + ", " + figure("%.3f", f.beta_projected) + " projected; tolerance " +
                         figure("%.3f", tol * std::fabs(f.beta)) + ")");
  if (f.ns >= 2 && f.weight_projected > tol)
    v.drifting.push_back("the weight (" + figure("%.4f", f.weight) + ": change " +
                         figure("%.4f", f.weight_move) + over + ", " + figure("%.4f", f.weight_projected) +
                         " projected; tolerance " + figure("%g", tol) + ")");
  v.converged = v.drifting.empty();
  return v;
}

std::string pass_figures_line(const PassFigures& f, int last_pass) {
  return "pass " + std::to_string(f.pass) + "/" + std::to_string(last_pass) + "  loglik " +
         figure("%.3f", f.loglik) + "  change " + figure("%.2e", f.loglik_change) + "  r previous " +
         figure("%.6f", f.r_previous);
}

std::string verdict_text(const Verdict& v, const PassFigures& last, double tol) {
  const std::string t = figure("%g", tol);
  if (v.converged) return "converged at pass " + std::to_string(last.pass) + " (tolerance " + t + ")";
  if (std::isnan(last.gain))
    return "not converged (tolerance " + t + "; a single pass has nothing to compare)";
  std::string moving;
  for (const std::string& d : v.drifting) moving += (moving.empty() ? "" : "; ") + d;
  return "not converged at pass " + std::to_string(last.pass) + " (tolerance " + t +
         "; still moving: " + moving + ")";
}

}  // namespace kestal
