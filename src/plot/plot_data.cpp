// From the CSV rows to the points of the figures.
#include <algorithm>
#include <cmath>
#include <map>

#include "plot/plot.hpp"
#include "records/records.hpp"

namespace kestal {

namespace {

int as_int(const CsvTable& t, std::size_t r, std::size_t c) {
  const double v = t.number(r, c);
  if (!std::isfinite(v) || v != std::floor(v)) {
    fail(t.file + ", line " + std::to_string(t.line[r]) + ", column " + std::to_string(c + 1) + " (" +
         t.header[c] + "): not a whole number: \"" + t.rows[r][c] + "\"");
  }
  return static_cast<int>(v);
}

// Clips the line p + s d (all s) to the square [-b, b]^2; false when it
// misses the square.
bool clip_line(double px, double py, double dx, double dy, double b, CutLine& out) {
  double s0 = -1e300, s1 = 1e300;
  const double p[2] = {px, py}, d[2] = {dx, dy};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0) {
      if (p[k] < -b || p[k] > b) return false;
      continue;
    }
    double a = (-b - p[k]) / d[k], c = (b - p[k]) / d[k];
    if (a > c) std::swap(a, c);
    s0 = std::max(s0, a);
    s1 = std::min(s1, c);
  }
  if (s0 >= s1) return false;
  out = CutLine{px + s0 * dx, py + s0 * dy, px + s1 * dx, py + s1 * dy};
  return true;
}

}  // namespace

std::vector<PathSeries> path_series(const CsvTable& leg, const std::vector<int>& ids, std::size_t nmax) {
  const std::size_t cid = leg.column("id"), ccong = leg.column("congress"), cname = leg.column("name"),
                    cparty = leg.column("party"), cx = leg.column("dim1"), cse = leg.column("se1");
  std::map<int, PathSeries> by_id;
  for (std::size_t r = 0; r < leg.rows.size(); ++r) {
    const int id = as_int(leg, r, cid);
    PathSeries& s = by_id[id];
    s.id = id;
    s.name = leg.text(r, cname);
    s.party = as_int(leg, r, cparty);
    PathPoint p;
    p.congress = as_int(leg, r, ccong);
    p.x = leg.number(r, cx);
    const double se = leg.number(r, cse);
    p.lo = std::isfinite(se) ? p.x - 1.96 * se : std::nan("");
    p.hi = std::isfinite(se) ? p.x + 1.96 * se : std::nan("");
    s.points.push_back(p);
  }
  for (auto& [id, s] : by_id)
    std::stable_sort(s.points.begin(), s.points.end(),
                     [](const PathPoint& a, const PathPoint& b) { return a.congress < b.congress; });
  std::vector<PathSeries> out;
  if (!ids.empty()) {
    for (int id : ids) {
      const auto it = by_id.find(id);
      if (it == by_id.end()) fail(leg.file + ": no rows of member id " + std::to_string(id) + " (--id)");
      out.push_back(it->second);
    }
    return out;
  }
  std::vector<const PathSeries*> all;
  all.reserve(by_id.size());
  for (const auto& [id, s] : by_id) all.push_back(&s);
  std::stable_sort(all.begin(), all.end(), [](const PathSeries* a, const PathSeries* b) {
    return a->points.size() > b->points.size();
  });
  if (all.size() > nmax) all.resize(nmax);
  std::sort(all.begin(), all.end(), [](const PathSeries* a, const PathSeries* b) { return a->id < b->id; });
  for (const PathSeries* s : all) out.push_back(*s);
  return out;
}

int bootstrap_bands(std::vector<PathSeries>& series, const CsvTable& boot) {
  const std::size_t cid = boot.column("id"), ccong = boot.column("congress"), clo = boot.column("dim1_lo"),
                    chi = boot.column("dim1_hi"), cn = boot.column("replicates");
  std::map<std::pair<int, int>, std::pair<double, double>> interval;
  int replicates = 0;
  for (std::size_t r = 0; r < boot.rows.size(); ++r) {
    interval[{as_int(boot, r, ccong), as_int(boot, r, cid)}] = {boot.number(r, clo), boot.number(r, chi)};
    replicates = std::max(replicates, as_int(boot, r, cn));
  }
  for (PathSeries& s : series)
    for (PathPoint& p : s.points) {
      const auto it = interval.find({p.congress, s.id});
      p.lo = it == interval.end() ? std::nan("") : it->second.first;
      p.hi = it == interval.end() ? std::nan("") : it->second.second;
    }
  return replicates;
}

CongressMap congress_map(const CsvTable& leg, const CsvTable& rc, const CsvTable& fit, int congress) {
  CongressMap m;
  const std::size_t ccong = leg.column("congress"), cid = leg.column("id"), cparty = leg.column("party"),
                    cx = leg.column("dim1"), cy = leg.column("dim2");
  if (congress == 0)
    for (std::size_t r = 0; r < leg.rows.size(); ++r) congress = std::max(congress, as_int(leg, r, ccong));
  m.congress = congress;
  for (std::size_t r = 0; r < leg.rows.size(); ++r) {
    if (as_int(leg, r, ccong) != congress) continue;
    const double y = leg.number(r, cy);
    if (!std::isfinite(y)) {
      fail(leg.file + ", line " + std::to_string(leg.line[r]) +
           ": the results have one dimension; the congress map needs two");
    }
    m.members.push_back(MapPoint{as_int(leg, r, cid), as_int(leg, r, cparty), leg.number(r, cx), y});
  }
  if (m.members.empty())
    fail(leg.file + ": no members in congress " + std::to_string(congress) + " (--congress)");

  // The second-dimension weight of the last fit row (w1 is 1).
  double w2 = 1;
  const std::size_t cw2 = fit.column("weight2");
  if (!fit.rows.empty()) w2 = fit.number(fit.rows.size() - 1, cw2);
  if (!std::isfinite(w2)) w2 = 1;
  const std::size_t rcong = rc.column("congress"), rest = rc.column("estimated"), rs1 = rc.column("spread1"),
                    rm1 = rc.column("midpoint1"), rs2 = rc.column("spread2"), rm2 = rc.column("midpoint2");
  for (std::size_t r = 0; r < rc.rows.size(); ++r) {
    if (as_int(rc, r, rcong) != congress || as_int(rc, r, rest) != 1) continue;
    const double n1 = rc.number(r, rs1), n2 = w2 * w2 * rc.number(r, rs2);
    const double m1 = rc.number(r, rm1), m2 = rc.number(r, rm2);
    if (!std::isfinite(n1 + n2 + m1 + m2) || (n1 == 0 && n2 == 0)) continue;
    CutLine cl;
    if (clip_line(m1, m2, -n2, n1, m.box, cl)) m.cuts.push_back(cl);
  }
  return m;
}

std::vector<FitPoint> fit_series(const CsvTable& fit) {
  const std::size_t cpass = fit.column("pass"), cphase = fit.column("phase"),
                    cprop = fit.column("proportion_correct"), cgmp = fit.column("gmp");
  std::vector<FitPoint> out;
  for (std::size_t r = 0; r < fit.rows.size(); ++r) {
    if (fit.text(r, cphase) != "legislators") continue;
    out.push_back(FitPoint{as_int(fit, r, cpass), fit.number(r, cprop), fit.number(r, cgmp)});
  }
  return out;
}

}  // namespace kestal
