// From the CSV rows to the points of the figures.
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>

#include <optional>
#include "parties/parties.hpp"
#include "plot/plot.hpp"
#include "records/records.hpp"
#include "results/rules.hpp"
#include "results/table.hpp"
#include "store/arrays.hpp"
#include "tidy/chambers.hpp"
#include "tidy/interval_kind.hpp"

namespace kestal {

namespace {

using results::Col;
using results::ResultTable;

std::string upper(std::string s) {
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return s;
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// 0: `name` does not match `query` (both upper case); 2: the whole name; 1:
// its family name (the name starts with the query and a comma or a blank
// follows).
int name_match(const std::string& name, const std::string& query) {
  if (name == query) return 2;
  if (name.size() > query.size() && name.compare(0, query.size(), query) == 0 &&
      (name[query.size()] == ',' || name[query.size()] == ' '))
    return 1;
  return 0;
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

// The name with the state: its abbreviation when known, else the state's
// name for a name that several members of the congress share.
std::string dot_label(const MemberRow& m, bool shared) {
  if (!m.state.empty()) return m.name + " (" + m.state + ")";
  if (shared && !m.state_name.empty()) return m.name + " (" + m.state_name + ")";
  return m.name;
}

// "WHAT RAW: WHO[ in congress C]", the start of a message about a member
// not found.
std::string no_member(const std::string& what, const std::string& raw, int congress, const std::string& who) {
  std::string s = what;
  s.append(" ").append(raw).append(": ").append(who);
  if (congress != 0) s.append(" in congress ").append(std::to_string(congress));
  return s;
}

// Names that several of the series share get their members' states.
void name_apart(std::vector<PathSeries>& series, const std::map<int, std::string>& states) {
  std::map<std::string, int> uses;
  for (const PathSeries& s : series) ++uses[s.name];
  for (PathSeries& s : series) {
    const auto it = states.find(s.id);
    if (uses[s.name] > 1 && it != states.end()) s.name += " (" + it->second + ")";
  }
}

// Whether a row of a figure of both chambers is drawn as the Senate's (a
// square): a member of the Senate alone, in results of more than one
// chamber not narrowed to one (--chamber).
bool senate_only(const Results& r, const MemberRow& m) {
  return r.chambers.size() > 1 && serves_in(m.chamber, "Senate") && !serves_in(m.chamber, "House");
}

}  // namespace

CutLines parse_cutlines(const std::string& s) {
  if (s == "all") return {CutLines::kAll, 0};
  if (s == "none") return {CutLines::kNone, 0};
  const bool digits = !s.empty() && s.size() <= 6 &&
                      std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) fail("--cutlines " + s + ": not all, none or a count");
  return {CutLines::kAtMost, std::stoi(s)};
}

std::string bootstrap_interval_name(int replicates) {
  std::string s = "bootstrap ";
  s += interval_kind_name(kDefaultInterval);
  s += " interval";
  if (replicates > 0) s += " (" + std::to_string(replicates) + " replicates)";
  return s;
}

std::string Results::interval_name() const {
  if (bootstrap) return bootstrap_interval_name(replicates);
  // The calibration on simulated legislatures: 3.5-4 times the Monte Carlo
  // spread, which the bootstrap's matches.
  return "\u00b11.96 outer-product standard errors (3.5-4\u00d7 the bootstrap's spread)";
}

std::string Results::party_text(int party) const {
  for (const MemberRow& m : rows)
    if (m.party == party && !m.party_name.empty()) return m.party_name;
  return party_label(party);
}

Results read_results(const CsvTable& legislators, const CsvTable* members_csv, const CsvTable* boot_csv) {
  Results res;
  const ResultTable leg(legislators, "legislators.csv");
  res.file = leg.file();
  if (leg.empty()) fail(leg.file() + ": no rows (the run has not finished a pass)");
  const Col ccong = leg.column("congress"), cid = leg.column("id"), cname = leg.column("name"),
            cparty = leg.column("party"), cx1 = leg.column("dim1"), cx2 = leg.column("dim2"),
            cse1 = leg.column("se1"), cse2 = leg.column("se2");
  const Col cpname = leg.optional("party_name"), cstate = leg.optional("state_abbrev"),
            cstate_name = leg.optional("state_name");

  struct Extra {
    std::string name, state, party_name;
  };
  std::map<std::pair<int, int>, Extra> extra;
  if (members_csv != nullptr) {
    const ResultTable members(*members_csv, "members.csv");
    const Col mc = members.column("congress"), mi = members.column("id"), mn = members.column("name"),
              ms = members.optional("state_abbrev"), mp = members.optional("party_name");
    for (std::size_t r = 0; r < members.size(); ++r)
      extra[{members.integer(r, mc), members.integer(r, mi)}] =
          Extra{members.text(r, mn), members.text(r, ms), members.text(r, mp)};
  }
  std::map<std::pair<int, int>, std::array<double, 4>> intervals;
  if (boot_csv != nullptr) {
    res.bootstrap = true;
    const ResultTable boot(*boot_csv, "bootstrap.csv");
    const Col bc = boot.column("congress"), bi = boot.column("id"), l1 = boot.column("dim1_lo"),
              h1 = boot.column("dim1_hi"), l2 = boot.column("dim2_lo"), h2 = boot.column("dim2_hi"),
              br = boot.optional("replicates");
    for (std::size_t r = 0; r < boot.size(); ++r) {
      intervals[{boot.integer(r, bc), boot.integer(r, bi)}] = {boot.number(r, l1), boot.number(r, h1),
                                                               boot.number(r, l2), boot.number(r, h2)};
      res.replicates = std::max(res.replicates, boot.integer_or(r, br, 0));
    }
  }

  std::optional<ResultTable> members_table;
  if (members_csv != nullptr) members_table.emplace(*members_csv, "members.csv");
  const std::vector<std::string> chambers = row_chambers(leg, members_table ? &*members_table : nullptr);
  res.chambers = chambers_named(chambers);
  std::set<int> congresses, parties;
  bool two = false;
  for (std::size_t r = 0; r < leg.size(); ++r) {
    MemberRow m;
    m.congress = leg.integer(r, ccong);
    m.id = leg.integer(r, cid);
    m.party = leg.integer(r, cparty);
    m.name = leg.text(r, cname);
    m.state = leg.text(r, cstate);
    m.state_name = leg.text(r, cstate_name);
    m.party_name = leg.text(r, cpname);
    if (!chambers.empty()) m.chamber = chambers[r];
    if (const auto it = extra.find({m.congress, m.id}); it != extra.end()) {
      if (!it->second.name.empty()) m.name = it->second.name;
      if (!it->second.state.empty()) m.state = it->second.state;
      if (!it->second.party_name.empty()) m.party_name = it->second.party_name;
    }
    m.x = {leg.number(r, cx1), leg.number(r, cx2)};
    two = two || std::isfinite(m.x[1]);
    const std::array<double, 2> se = {leg.number(r, cse1), leg.number(r, cse2)};
    const auto it = intervals.find({m.congress, m.id});
    for (std::size_t d = 0; d < 2; ++d) {
      if (boot_csv != nullptr) {
        m.lo[d] = it == intervals.end() ? std::nan("") : it->second[2 * d];
        m.hi[d] = it == intervals.end() ? std::nan("") : it->second[2 * d + 1];
      } else {
        const results::Interval iv = results::se_interval(m.x[d], se[d]);
        m.lo[d] = iv.lo;
        m.hi[d] = iv.hi;
      }
    }
    congresses.insert(m.congress);
    parties.insert(m.party);
    res.rows.push_back(std::move(m));
  }
  // Figures of no position would replace good ones with empty frames.
  if (std::none_of(res.rows.begin(), res.rows.end(),
                   [](const MemberRow& m) { return std::isfinite(m.x[0]); }))
    fail(leg.file() + ": no row has a position (dim1 is NA in all " + std::to_string(res.rows.size()) +
         " rows): nothing to draw; run the estimation again");
  res.dims = two ? 2 : 1;
  res.congresses.assign(congresses.begin(), congresses.end());
  res.parties.assign(parties.begin(), parties.end());
  return res;
}

std::vector<int> ids_of_names(const Results& r, const std::vector<std::string>& names, int congress,
                              const std::string& what, bool absent_ok) {
  std::vector<int> out;
  for (const std::string& raw : names) {
    const std::string q = upper(trim(raw));
    if (q.empty()) fail(what + ": an empty name");
    // A number is an id.
    if (q.size() <= 9 && std::all_of(q.begin(), q.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const int id = std::stoi(q);
      const bool there = std::any_of(r.rows.begin(), r.rows.end(), [&](const MemberRow& m) {
        return m.id == id && (congress == 0 || m.congress == congress);
      });
      if (!there && absent_ok) continue;
      if (!there) fail(no_member(what, raw, congress, "no member id " + q));
      if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
      continue;
    }
    // id -> the best match of its rows, and a row to describe it.
    std::map<int, std::pair<int, const MemberRow*>> hits;
    for (const MemberRow& m : r.rows) {
      if (congress != 0 && m.congress != congress) continue;
      const int k = name_match(upper(m.name), q);
      if (k == 0) continue;
      auto& h = hits[m.id];
      if (k > h.first) h = {k, &m};
    }
    // A whole-name match wins over family-name matches.
    int best = 0;
    for (const auto& [id, h] : hits) best = std::max(best, h.first);
    std::vector<std::pair<int, const MemberRow*>> found;
    for (const auto& [id, h] : hits)
      if (h.first == best) found.emplace_back(id, h.second);
    if (found.empty() && absent_ok) continue;
    if (found.empty()) fail(no_member(what, raw, congress, "no member") + " has that name");
    if (found.size() > 1) {
      std::string msg = no_member(what, raw, congress, std::to_string(found.size()) + " members");
      msg += " have that name (name one by its id or a longer name):";
      for (const auto& [id, m] : found) {
        int first = INT_MAX, last = INT_MIN;
        for (const MemberRow& o : r.rows)
          if (o.id == id) first = std::min(first, o.congress), last = std::max(last, o.congress);
        msg.append("\n  ").append(m->name).append(", id ").append(std::to_string(id));
        msg.append(", ").append(r.party_text(m->party));
        if (!m->state.empty()) msg.append(", ").append(m->state);
        msg.append(", congress ").append(std::to_string(first));
        if (last != first) msg.append("-").append(std::to_string(last));
      }
      fail(msg);
    }
    if (std::find(out.begin(), out.end(), found[0].first) == out.end()) out.push_back(found[0].first);
  }
  return out;
}

std::vector<PathSeries> path_series(const Results& r, const std::vector<int>& ids, int dim,
                                    std::size_t nmax) {
  if (dim < 1 || dim > r.dims)
    fail(r.file + ": the results have " + std::to_string(r.dims) + " dimension" + (r.dims > 1 ? "s" : "") +
         "; no dimension " + std::to_string(dim) + " (--dim)");
  const auto d = to_size(dim - 1);
  std::map<int, PathSeries> by_id;
  std::map<int, std::size_t> party_rows;
  std::map<int, std::string> states;
  for (const MemberRow& m : r.rows) {
    PathSeries& s = by_id[m.id];
    s.id = m.id;
    s.name = m.name;
    s.party = m.party;
    s.points.push_back(PathPoint{m.congress, m.x[d], m.lo[d], m.hi[d]});
    ++party_rows[m.party];
    if (!m.state.empty() || !m.state_name.empty()) states[m.id] = m.state.empty() ? m.state_name : m.state;
  }
  for (auto& [id, s] : by_id)
    std::stable_sort(s.points.begin(), s.points.end(),
                     [](const PathPoint& a, const PathPoint& b) { return a.congress < b.congress; });
  std::vector<PathSeries> out;
  if (!ids.empty()) {
    for (int id : ids) {
      const auto it = by_id.find(id);
      if (it == by_id.end()) fail(r.file + ": no rows of member id " + std::to_string(id) + " (--id)");
      out.push_back(it->second);
    }
    name_apart(out, states);
    return out;
  }
  // The two largest parties (ties: the smaller code).
  std::vector<std::pair<std::size_t, int>> sizes;
  sizes.reserve(party_rows.size());
  for (const auto& [p, n] : party_rows) sizes.emplace_back(n, p);
  std::stable_sort(sizes.begin(), sizes.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::array<std::vector<const PathSeries*>, 2> lists;
  for (const auto& [id, s] : by_id)
    for (std::size_t k = 0; k < std::min<std::size_t>(2, sizes.size()); ++k)
      if (s.party == sizes[k].second) lists[k].push_back(&s);
  for (auto& l : lists)
    std::stable_sort(l.begin(), l.end(), [](const PathSeries* a, const PathSeries* b) {
      return a->points.size() > b->points.size();
    });
  std::vector<const PathSeries*> chosen;
  std::array<std::size_t, 2> next{};
  while (chosen.size() < nmax && (next[0] < lists[0].size() || next[1] < lists[1].size())) {
    for (std::size_t k = 0; k < 2 && chosen.size() < nmax; ++k)
      if (next[k] < lists[k].size()) chosen.push_back(lists[k][next[k]++]);
  }
  std::sort(chosen.begin(), chosen.end(),
            [](const PathSeries* a, const PathSeries* b) { return a->id < b->id; });
  for (const PathSeries* s : chosen) out.push_back(*s);
  name_apart(out, states);
  return out;
}

DotPlot dot_plot(const Results& r, int congress, const std::vector<std::string>& labels,
                 std::size_t all_named) {
  DotPlot d;
  d.congress = congress;
  std::map<std::string, int> uses;
  for (const MemberRow& m : r.rows)
    if (m.congress == congress) ++uses[m.name];
  for (const MemberRow& m : r.rows)
    if (m.congress == congress)
      d.rows.push_back(
          DotRow{m.id, m.party, senate_only(r, m), dot_label(m, uses[m.name] > 1), m.x[0], m.lo[0], m.hi[0]});
  if (d.rows.empty()) fail(r.file + ": no members in congress " + std::to_string(congress) + " (--congress)");
  // A member without a position (NA) goes last.
  std::sort(d.rows.begin(), d.rows.end(), [](const DotRow& a, const DotRow& b) {
    const bool fa = std::isfinite(a.x), fb = std::isfinite(b.x);
    if (fa != fb) return fa;
    return fa && a.x != b.x ? a.x < b.x : a.id < b.id;
  });
  const std::size_t n = d.rows.size();
  const std::vector<int> named = ids_of_names(r, labels, congress, "--label", true);
  for (std::size_t k = 0; k < n; ++k) {
    DotRow& row = d.rows[k];
    if (n <= all_named) {
      row.named = true;
    } else if (!named.empty()) {
      row.named = std::find(named.begin(), named.end(), row.id) != named.end();
    } else {
      const std::size_t step = (n + 39) / 40;
      row.named = k % step == 0 || k + 1 == n;
    }
  }
  return d;
}

PartyTrends party_trends(const Results& r, const BootstrapParties* boot) {
  PartyTrends t;
  std::map<int, std::map<int, std::vector<double>>> by_party;  // party -> congress -> dim1
  std::map<int, std::size_t> rows;
  for (const MemberRow& m : r.rows) {
    if (!std::isfinite(m.x[0])) continue;
    by_party[m.party][m.congress].push_back(m.x[0]);
    ++rows[m.party];
  }
  for (const auto& [p, cong] : by_party) {
    PartyTrend pt;
    pt.party = p;
    for (const auto& [c, xs] : cong) {
      pt.congress.push_back(c);
      pt.median.push_back(results::median(xs));
      pt.members.push_back(size_of(xs));
      const PartyInterval* b = boot ? boot->find(c, std::to_string(p), "median_dim1") : nullptr;
      if (b != nullptr) boot->check(*b, pt.median.back(), r.file);
      pt.lo.push_back(b ? b->lo : std::nan(""));
      pt.hi.push_back(b ? b->hi : std::nan(""));
    }
    t.parties.push_back(std::move(pt));
  }
  std::vector<std::pair<std::size_t, int>> sizes;
  sizes.reserve(rows.size());
  for (const auto& [p, n] : rows) sizes.emplace_back(n, p);
  std::stable_sort(sizes.begin(), sizes.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  if (boot != nullptr) t.replicates = boot->replicates;
  if (sizes.size() < 2) return t;
  t.first = sizes[0].second;
  t.second = sizes[1].second;
  const std::string pair = std::to_string(t.first) + "/" + std::to_string(t.second);
  if (boot != nullptr && boot->pair() != std::make_pair(0, 0) &&
      boot->pair() != std::make_pair(t.first, t.second))
    fail(boot->file + ": the distance of parties " + std::to_string(boot->pair().first) + " and " +
         std::to_string(boot->pair().second) + ", the two largest of " + r.file + " are " + pair +
         ": the file is of other results (merge the bootstrap again)");
  const auto trend = [&](int p) -> const PartyTrend& {
    return *std::find_if(t.parties.begin(), t.parties.end(),
                         [p](const PartyTrend& x) { return x.party == p; });
  };
  const PartyTrend &a = trend(t.first), &b = trend(t.second);
  std::vector<std::pair<std::size_t, std::size_t>> both;  // indices in a and b
  int positive = 0;
  for (std::size_t i = 0; i < a.congress.size(); ++i) {
    const auto it = std::find(b.congress.begin(), b.congress.end(), a.congress[i]);
    if (it == b.congress.end()) continue;
    both.emplace_back(i, to_size(it - b.congress.begin()));
    const double d = a.median[i] - b.median[both.back().second];
    positive += d > 0 ? 1 : d < 0 ? -1 : 0;
  }
  const bool flip = positive < 0;
  t.upper = flip ? t.second : t.first;
  t.lower = flip ? t.first : t.second;
  for (const auto& [i, j] : both) {
    const double d = flip ? b.median[j] - a.median[i] : a.median[i] - b.median[j];
    t.congress.push_back(a.congress[i]);
    t.distance.push_back(d);
    // The file holds |d| and its interval.
    const PartyInterval* di = boot ? boot->find(a.congress[i], pair, "distance_dim1") : nullptr;
    if (di != nullptr) boot->check(*di, std::fabs(d), r.file);
    t.distance_lo.push_back(!di ? std::nan("") : d < 0 ? -di->hi : di->lo);
    t.distance_hi.push_back(!di ? std::nan("") : d < 0 ? -di->lo : di->hi);
  }
  return t;
}

std::vector<ChamberTrends> chamber_trends(const Results& r) {
  std::vector<ChamberTrends> out;
  if (r.chambers.empty()) return out;
  for (const std::string& ch : r.chambers) {
    Results one = r;
    one.rows.clear();
    for (const MemberRow& m : r.rows)
      if (serves_in(m.chamber, ch)) one.rows.push_back(m);
    out.push_back(ChamberTrends{ch, party_trends(one, nullptr)});
  }
  return out;
}

Results of_chamber(const Results& r, const std::string& chamber) {
  if (r.chambers.empty())
    fail("--chamber " + chamber + ": " + r.file +
         " and members.csv have no chamber column (the run is of one chamber)");
  if (std::find(r.chambers.begin(), r.chambers.end(), chamber) == r.chambers.end()) {
    std::string list;
    for (const std::string& c : r.chambers) list.append(list.empty() ? "" : ", ").append(c);
    fail("--chamber " + chamber + ": no row of " + r.file + " is of that chamber (the results have " + list +
         ")");
  }
  Results one = r;
  one.rows.clear();
  for (const MemberRow& m : r.rows)
    if (serves_in(m.chamber, chamber)) one.rows.push_back(m);
  one.chamber = chamber;
  one.chambers = {chamber};
  std::set<int> congresses;
  for (const MemberRow& m : one.rows) congresses.insert(m.congress);
  one.congresses.assign(congresses.begin(), congresses.end());
  return one;
}

CongressMap congress_map(const Results& r, const CsvTable& rc_csv, const CsvTable& fit_csv, int congress,
                         CutLines cuts, const std::vector<std::string>& labels) {
  CongressMap m;
  if (r.dims < 2) fail(r.file + ": the results have one dimension; the congress map needs two");
  if (congress == 0) congress = r.congresses.back();
  m.congress = congress;
  const std::vector<int> named = ids_of_names(r, labels, congress, "--label", true);
  for (const MemberRow& row : r.rows) {
    if (row.congress != congress) continue;
    const bool is_named = std::find(named.begin(), named.end(), row.id) != named.end();
    m.members.push_back(
        MapPoint{row.id, row.party, senate_only(r, row), row.x[0], row.x[1], is_named ? row.name : ""});
  }
  if (m.members.empty())
    fail(r.file + ": no members in congress " + std::to_string(congress) + " (--congress)");
  for (const MapPoint& p : m.members)
    if (std::isfinite(p.x) && std::isfinite(p.y))
      m.box = std::max(m.box, 1.05 * std::max(std::fabs(p.x), std::fabs(p.y)));

  // The second-dimension weight of the last fit row (w1 is 1).
  double w2 = 1;
  const ResultTable fit(fit_csv, "fit.csv");
  const ResultTable rc(rc_csv, "rollcalls.csv");
  const Col cw2 = fit.column("weight2");
  if (!fit.empty()) w2 = fit.number(fit.size() - 1, cw2);
  if (!std::isfinite(w2)) w2 = 1;
  const Col rcong = rc.column("congress"), rest = rc.column("estimated"), rs1 = rc.column("spread1"),
            rm1 = rc.column("midpoint1"), rs2 = rc.column("spread2"), rm2 = rc.column("midpoint2");
  std::vector<CutLine> all;
  for (std::size_t k = 0; k < rc.size(); ++k) {
    if (rc.integer(k, rcong) != congress || rc.integer(k, rest) != 1) continue;
    const double n1 = rc.number(k, rs1), n2 = w2 * w2 * rc.number(k, rs2);
    const double m1 = rc.number(k, rm1), m2 = rc.number(k, rm2);
    if (!std::isfinite(n1 + n2 + m1 + m2) || (n1 == 0 && n2 == 0)) continue;
    CutLine cl;
    if (clip_line(m1, m2, -n2, n1, m.box, cl)) all.push_back(cl);
  }
  m.total_cuts = all.size();
  if (cuts.mode == CutLines::kAll || (cuts.mode == CutLines::kAtMost && all.size() <= to_size(cuts.count))) {
    m.cuts = std::move(all);
  } else if (cuts.mode == CutLines::kAtMost && cuts.count > 0) {
    const auto want = to_size(cuts.count);
    for (std::size_t k = 0; k < want; ++k) m.cuts.push_back(all[k * all.size() / want]);
  }
  return m;
}

std::vector<FitPoint> fit_series(const CsvTable& fit_csv) {
  const ResultTable fit(fit_csv, "fit.csv");
  const Col cpass = fit.column("pass"), cphase = fit.column("phase"),
            cprop = fit.column("proportion_correct"), cgmp = fit.column("gmp"), cll = fit.column("loglik");
  std::vector<FitPoint> out;
  for (std::size_t r = 0; r < fit.size(); ++r) {
    if (fit.raw(r, cphase) != "legislators") continue;
    out.push_back(
        FitPoint{fit.integer(r, cpass), fit.number(r, cprop), fit.number(r, cgmp), fit.number(r, cll)});
  }
  if (out.empty()) fail(fit.file() + ": no rows of a finished pass (phase legislators)");
  return out;
}

}  // namespace kestal
