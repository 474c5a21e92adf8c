#include "bootstrap/parties_stats.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#include "parties/parties.hpp"
#include "results/rules.hpp"
#include "results/schema.hpp"
#include "store/arrays.hpp"
#include "tidy/tidy.hpp"

namespace kestal::boot {

namespace {

int code_of(const std::string& party) { return static_cast<int>(std::strtol(party.c_str(), nullptr, 10)); }

}  // namespace

PartyStats::PartyStats(const Fitted& f, int ns) {
  // (congress, party) -> rows with a position, and the rows of each party.
  std::map<std::pair<int, int>, std::vector<std::size_t>> by;
  std::map<int, std::size_t> rows_of;
  for (std::size_t r = 0; r < f.rows.size(); ++r) {
    const Fitted::Row& row = f.rows[r];
    if (!std::isfinite(row.x[0])) continue;
    const int p = code_of(row.party);
    by[{row.congress, p}].push_back(r);
    ++rows_of[p];
  }
  std::vector<std::pair<std::size_t, int>> sizes;
  sizes.reserve(rows_of.size());
  for (const auto& [p, n] : rows_of) sizes.emplace_back(n, p);
  std::stable_sort(sizes.begin(), sizes.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  if (sizes.size() < 2) return;
  first_ = sizes[0].second;
  second_ = sizes[1].second;
  const std::string pair = std::to_string(first_) + "/" + std::to_string(second_);
  const std::size_t dims = ns == 2 ? 2 : 1;

  std::vector<std::array<std::size_t, 2>> distances;  // per congress with one: its stat per dimension
  for (auto it = by.begin(); it != by.end();) {
    const int congress = it->first.first;
    std::map<int, std::array<std::size_t, 2>> median_at;  // party -> its stats
    for (; it != by.end() && it->first.first == congress; ++it) {
      groups_.push_back(it->second);
      for (std::size_t d = 0; d < dims; ++d) {
        median_at[it->first.second].at(d) = ops_.size();
        ops_.push_back({Op::kMedian, groups_.size() - 1, d, 0, 0});
        stats_.push_back({congress, std::to_string(it->first.second), "median_dim" + std::to_string(d + 1)});
      }
    }
    const auto a = median_at.find(first_), b = median_at.find(second_);
    if (a == median_at.end() || b == median_at.end()) continue;
    std::array<std::size_t, 2> at{};
    for (std::size_t d = 0; d < dims; ++d) {
      at.at(d) = ops_.size();
      ops_.push_back({Op::kDistance, 0, d, a->second.at(d), b->second.at(d)});
      stats_.push_back({congress, pair, "distance_dim" + std::to_string(d + 1)});
    }
    distances.push_back(at);
  }
  if (distances.size() < 2) return;
  for (std::size_t d = 0; d < dims; ++d) {
    ops_.push_back({Op::kChange, 0, d, distances.front().at(d), distances.back().at(d)});
    stats_.push_back({0, pair, "change_dim" + std::to_string(d + 1)});
  }
}

std::vector<double> PartyStats::values(const std::vector<double>& x) const {
  std::vector<double> v(ops_.size(), std::nan(""));
  std::vector<double> pos;
  for (std::size_t i = 0; i < ops_.size(); ++i) {
    const Op& op = ops_[i];
    switch (op.what) {
      case Op::kMedian:
        pos.clear();
        for (const std::size_t r : groups_[op.group]) {
          const std::size_t k = 2 * r + op.dim;
          if (k < x.size() && std::isfinite(x[k])) pos.push_back(x[k]);
        }
        v[i] = results::median_in_place(pos);
        break;
      case Op::kDistance:
        v[i] = std::fabs(v[op.a] - v[op.b]);
        break;
      case Op::kChange:
        v[i] = v[op.b] - v[op.a];
        break;
    }
  }
  return v;
}

void require_parties(const FittedRun& run) {
  const PartyStats ps(run.fitted, run.control.ns);
  if (ps.has_parties()) return;
  std::string codes;
  for (const Fitted::Row& r : run.fitted.rows)
    if (codes.empty()) codes = r.party;
  fail((run.dir / "legislators.csv").string() + ": the run has no parties (" +
       (codes.empty() ? std::string("no rows with a position") : "every row of party " + codes) +
       "): --parties needs two party codes");
}

std::string chamber_of(const Control& c) {
  const std::string title = c.lines.size() > 7 ? c.lines[7] : std::string();
  const std::string chamber = chamber_of_title(title);
  return chamber.empty() ? "NA" : chamber;
}

std::string parties_csv(const FittedRun& run, const PartyStats& ps, const std::vector<std::vector<double>>& x,
                        const std::vector<std::vector<double>>& aligned, const MergeOptions& o) {
  const Fitted& f = run.fitted;
  const int ns = run.control.ns;
  std::vector<double> est(2 * f.rows.size());
  for (std::size_t r = 0; r < f.rows.size(); ++r)
    for (std::size_t d = 0; d < 2; ++d)
      est[2 * r + d] = static_cast<int>(d) < ns ? static_cast<double>(f.rows[r].x[d]) : std::nan("");
  const std::vector<double> e = ps.values(est);
  // The statistics of every replicate, and of every aligned one.
  std::vector<std::vector<double>> v, va;
  for (const std::vector<double>& xk : x)
    if (!xk.empty()) v.push_back(ps.values(xk));
  for (const std::vector<double>& xk : aligned)
    if (!xk.empty()) va.push_back(ps.values(xk));
  const std::string chamber = chamber_of(run.control);
  std::string t = results::header_line(results::file("bootstrap_parties.csv"), results::Sets{});
  t.pop_back();  // the line end: the columns of --interval follow
  t += extra_header("", o) + "\n";
  std::vector<double> values, al;
  for (std::size_t i = 0; i < ps.stats().size(); ++i) {
    const PartyStat& s = ps.stats()[i];
    values.clear();
    al.clear();
    for (const std::vector<double>& k : v) values.push_back(k[i]);
    for (const std::vector<double>& k : va) al.push_back(k[i]);
    const ValueStats st = value_stats(e[i], values, al);
    t += (s.congress == 0 ? std::string("NA") : std::to_string(s.congress)) + "," + chamber + "," +
         csv_text(s.party) + "," + s.statistic + "," + csv_double(e[i]) + default_columns(st) + "," +
         std::to_string(st.n) + extra_columns(st, o) + "\n";
  }
  return t;
}

}  // namespace kestal::boot
