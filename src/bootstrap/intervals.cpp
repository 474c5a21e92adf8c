#include "bootstrap/intervals.hpp"

#include <algorithm>
#include <initializer_list>

#include "records/records.hpp"
#include "store/arrays.hpp"
#include "tidy/tidy.hpp"

namespace kestal::boot {

namespace {

std::size_t index_of(IntervalKind k) { return static_cast<std::size_t>(k); }

}  // namespace

IntervalKind parse_interval_kind(const std::string& name) {
  std::string known;
  for (const IntervalKind k : kIntervalKinds) {
    if (name == interval_kind_name(k)) return k;
    if (!known.empty()) known += ", ";
    known += interval_kind_name(k);
  }
  fail("--interval " + name + ": not an interval kind (the kinds: " + known + ")");
}

std::vector<IntervalKind> MergeOptions::own_columns() const {
  std::vector<IntervalKind> out;
  for (const IntervalKind k : kinds)
    if (k != kDefaultInterval && std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
  return out;
}

bool MergeOptions::needs_aligned() const {
  if (kDefaultInterval == IntervalKind::kAligned) return true;
  const std::vector<IntervalKind> own = own_columns();
  return extended && std::find(own.begin(), own.end(), IntervalKind::kAligned) != own.end();
}

double percentile(const std::vector<double>& sorted, double p) {
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const std::size_t lo = static_cast<std::size_t>(std::floor(h));
  const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

ValueStats value_stats(double estimate, const std::vector<double>& values,
                       const std::vector<double>& aligned) {
  ValueStats s;
  std::vector<double> v;
  v.reserve(values.size());
  for (const double x : values)
    if (std::isfinite(x)) v.push_back(x);
  s.n = size_of(v);
  if (v.empty()) return s;
  double mean = 0;
  for (const double x : v) mean += x;
  mean /= static_cast<double>(v.size());
  if (v.size() >= 2) {
    double ss = 0;
    for (const double x : v) ss += (x - mean) * (x - mean);
    s.sd = std::sqrt(ss / static_cast<double>(v.size() - 1));
  }
  s.bias = mean - estimate;  // NaN without an estimate
  std::sort(v.begin(), v.end());
  const double q0 = percentile(v, 0.025), q1 = percentile(v, 0.975);
  s.lo[index_of(IntervalKind::kPercentile)] = q0;
  s.hi[index_of(IntervalKind::kPercentile)] = q1;
  s.lo[index_of(IntervalKind::kBasic)] = 2 * estimate - q1;
  s.hi[index_of(IntervalKind::kBasic)] = 2 * estimate - q0;
  std::vector<double> a;
  a.reserve(aligned.size());
  for (const double x : aligned)
    if (std::isfinite(x)) a.push_back(x);
  if (!a.empty()) {
    std::sort(a.begin(), a.end());
    s.lo[index_of(IntervalKind::kAligned)] = percentile(a, 0.025);
    s.hi[index_of(IntervalKind::kAligned)] = percentile(a, 0.975);
  }
  return s;
}

namespace {

// ",A,B,...": the values as the merge writes them.
std::string fields(std::initializer_list<double> values) {
  std::string t;
  for (const double v : values) t.append(",").append(csv_double(v));
  return t;
}

}  // namespace

std::string default_columns(const ValueStats& s) {
  const std::size_t k = index_of(kDefaultInterval);
  return fields({s.sd, s.lo[k], s.hi[k]});
}

std::string extra_columns(const ValueStats& s, const MergeOptions& o) {
  if (!o.extended) return {};
  std::string t = fields({s.bias});
  for (const IntervalKind k : o.own_columns()) t += fields({s.lo[index_of(k)], s.hi[index_of(k)]});
  return t;
}

std::string extra_header(const std::string& prefix, const MergeOptions& o) {
  if (!o.extended) return {};
  std::string t = ",";
  t.append(prefix).append("bias");
  for (const IntervalKind k : o.own_columns()) {
    std::string name = prefix;
    name += interval_kind_name(k);
    t.append(",").append(name).append("_lo,").append(name).append("_hi");
  }
  return t;
}

Affine fit_affine(const std::vector<double>& x, const std::vector<double>& est) {
  double mx = 0, me = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < x.size() && i < est.size(); ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(est[i])) continue;
    mx += x[i];
    me += est[i];
    ++n;
  }
  Affine m;
  if (n < 2) return m;
  mx /= static_cast<double>(n);
  me /= static_cast<double>(n);
  double sxx = 0, sxe = 0;
  for (std::size_t i = 0; i < x.size() && i < est.size(); ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(est[i])) continue;
    sxx += (x[i] - mx) * (x[i] - mx);
    sxe += (x[i] - mx) * (est[i] - me);
  }
  if (!(sxx > 0)) return m;
  m.b = sxe / sxx;
  m.a = me - m.b * mx;
  return m;
}

Aligned align_replicate(int ns, const std::vector<double>& est, const std::vector<real>& x,
                        const std::vector<real>& coef, const std::vector<real>& rc) {
  Aligned out;
  const std::size_t rows = x.size() / 2;
  out.x.assign(x.size(), std::nan(""));
  out.coef.assign(coef.size(), std::nan(""));
  out.rc.assign(rc.size(), std::nan(""));
  for (std::size_t d = 0; d < 2 && static_cast<int>(d) < ns; ++d) {
    std::vector<double> xd(rows), ed(rows);
    for (std::size_t r = 0; r < rows; ++r) {
      xd[r] = static_cast<double>(x[2 * r + d]);
      ed[r] = 2 * r + d < est.size() ? est[2 * r + d] : std::nan("");
    }
    const Affine m = fit_affine(xd, ed);
    out.map.at(d) = m;
    for (std::size_t r = 0; r < rows; ++r) out.x[2 * r + d] = m(xd[r]);
    for (std::size_t p = 0; 8 * p < coef.size(); ++p)
      for (std::size_t k = 0; k < 4; ++k) {
        const double v = static_cast<double>(coef[8 * p + 4 * d + k]);
        out.coef[8 * p + 4 * d + k] = k == 0 ? m(v) : m.b * v;
      }
    for (std::size_t j = 0; 4 * j < rc.size(); ++j) {
      out.rc[4 * j + 2 * d] = m.b * static_cast<double>(rc[4 * j + 2 * d]);
      out.rc[4 * j + 2 * d + 1] = m(static_cast<double>(rc[4 * j + 2 * d + 1]));
    }
  }
  return out;
}

}  // namespace kestal::boot
