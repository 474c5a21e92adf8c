// The data of the report page, from the files of a run: the member rows with
// their intervals, the party trends, the fit per pass, the warnings, and the
// compact blocks the page parses.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <utility>

#include "parties/parties.hpp"
#include "results/rules.hpp"
#include "results/table.hpp"
#include "store/arrays.hpp"
#include "tidy/chambers.hpp"
#include "tidy/interval_kind.hpp"
#include "webreport/webreport.hpp"

namespace kestal::webreport {

namespace {

using nlohmann::json;
using Key = std::pair<int, int>;  // congress, id

using results::Col;
using results::ResultTable;

// A value for the page: NaN (NA) becomes null.
json number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

// A computed value rounded to 6 decimals, enough for a display and short.
json rounded(double v) { return std::isfinite(v) ? json(std::round(v * 1e6) / 1e6) : json(nullptr); }

// "bootstrap KIND interval (R replicates)", KIND the default one.
std::string bootstrap_band_label(int replicates) {
  std::string s = "bootstrap ";
  s += interval_kind_name(kDefaultInterval);
  s += " interval";
  if (replicates > 0) s += " (" + std::to_string(replicates) + " replicates)";
  return s;
}

// The label of bootstrap.csv's intervals, with its replicates.
std::string interval_label(const RunFiles& f) {
  int n = 0;
  if (f.bootstrap) {
    const ResultTable b(*f.bootstrap, "bootstrap.csv");
    const Col c = b.optional("replicates");
    for (std::size_t r = 0; r < b.size(); ++r) n = std::max(n, b.integer_or(r, c, 0));
  }
  return bootstrap_band_label(n);
}

std::string text_of(const json& j) {
  if (j.is_string()) return j.get<std::string>();
  if (j.is_null()) return "-";
  if (j.is_array()) {
    std::string s;
    for (const json& e : j) {
      if (!s.empty()) s += ' ';
      s += text_of(e);
    }
    return s;
  }
  return j.dump();
}

// A number as `kestal summary` writes it: whole numbers as they are,
// tolerances and changes of the log-likelihood with 3 significant digits,
// proportions and weights with 4 decimals, log-likelihoods with 3.
std::string summary_number(double v, const char* format) {
  if (!std::isfinite(v)) return "NA";
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// The words for the keys of run.json (and of its "control" object, prefixed
// "control."); a key not listed reads with its underscores as blanks.
std::string setting_label(const std::string& key) {
  static const std::map<std::string, std::string> kWords = {
      {"program", "program"},
      {"version", "version"},
      {"commit", "commit"},
      {"command", "command"},
      {"directory", "directory"},
      {"threads", "threads"},
      {"started", "started (UTC)"},
      {"ended", "ended (UTC)"},
      {"status", "status"},
      {"exit_status", "exit status"},
      {"passes_run", "passes run"},
      {"converge_tolerance", "tolerance of --converge"},
      {"verdict_tolerance", "tolerance of the verdict"},
      {"converged", "converged"},
      {"accelerate", "acceleration"},
      {"extrapolations", "extrapolations"},
      {"control.first_congress", "first congress"},
      {"control.last_congress", "last congress"},
      {"control.dimensions", "dimensions"},
      {"control.degree", "degree of the time paths"},
      {"control.passes", "passes asked"},
      {"control.first_pass", "first pass"},
      {"control.last_pass", "last pass"},
  };
  const auto it = kWords.find(key);
  if (it != kWords.end()) return it->second;
  std::string s = key.rfind("control.", 0) == 0 ? key.substr(8) : key;
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

// A value of run.json as the run table shows it: yes or no, whole numbers
// as they are, other numbers with 3 significant digits, null as "-".
std::string setting_text(const json& j) {
  if (j.is_boolean()) return j.get<bool>() ? "yes" : "no";
  if (j.is_number_integer() || j.is_number_unsigned()) return j.dump();
  if (j.is_number_float()) return summary_number(j.get<double>(), "%.3g");
  return text_of(j);
}

std::string utc_now() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace

std::vector<MemberRow> member_rows(const RunFiles& f) {
  const ResultTable t(f.legislators, "legislators.csv");
  // The member table's full names (and states, party names) by congress and id.
  struct Member {
    std::string name, state, party_name;
  };
  std::map<Key, Member> members;
  if (f.members) {
    const ResultTable m(*f.members, "members.csv");
    const Col cc = m.column("congress"), ci = m.column("id");
    const Col cn = m.optional("name"), cs = m.optional("state_abbrev"), cp = m.optional("party_name");
    for (std::size_t r = 0; r < m.size(); ++r) {
      Member& e = members[{m.integer_or(r, cc, 0), m.integer_or(r, ci, 0)}];
      e.name = m.text(r, cn);
      e.state = m.text(r, cs);
      e.party_name = m.text(r, cp);
    }
  }
  struct Interval {
    std::array<double, 2> lo{}, hi{};
  };
  std::map<Key, Interval> boot;
  if (f.bootstrap) {
    const ResultTable b(*f.bootstrap, "bootstrap.csv");
    const Col cc = b.column("congress"), ci = b.column("id");
    const Col lo1 = b.column("dim1_lo"), hi1 = b.column("dim1_hi");
    const Col lo2 = b.optional("dim2_lo"), hi2 = b.optional("dim2_hi");
    for (std::size_t r = 0; r < b.size(); ++r) {
      Interval& e = boot[{b.integer_or(r, cc, 0), b.integer_or(r, ci, 0)}];
      e.lo = {b.number(r, lo1), b.number(r, lo2)};
      e.hi = {b.number(r, hi1), b.number(r, hi2)};
    }
  }

  const Col cc = t.column("congress"), ci = t.column("id"), cn = t.column("name"), cp = t.column("party"),
            csn = t.column("state_name"), cd1 = t.column("dim1"), cd2 = t.column("dim2"),
            cs1 = t.column("se1"), cs2 = t.column("se2"), cv = t.column("votes"), ce = t.column("errors"),
            cg = t.column("gmp");
  const Col cpn = t.optional("party_name"), csa = t.optional("state_abbrev");
  std::optional<ResultTable> members_table;
  if (f.members) members_table.emplace(*f.members, "members.csv");
  const std::vector<std::string> chambers = row_chambers(t, members_table ? &*members_table : nullptr);
  std::vector<MemberRow> out;
  out.reserve(t.size());
  for (std::size_t r = 0; r < t.size(); ++r) {
    MemberRow m;
    if (!chambers.empty()) m.chamber = chambers[r];
    m.congress = t.integer_or(r, cc, 0);
    m.id = t.integer_or(r, ci, 0);
    m.party = t.integer_or(r, cp, 0);
    m.name = t.raw(r, cn);
    m.state = t.raw(r, csn);
    const std::string abbrev = t.text(r, csa), party_name = t.text(r, cpn);
    if (!abbrev.empty()) m.state = abbrev;
    m.party_label = !party_name.empty() ? party_name : party_label(m.party);
    const auto mi = members.find({m.congress, m.id});
    if (mi != members.end()) {
      if (!mi->second.name.empty()) m.name = mi->second.name;
      if (!mi->second.state.empty()) m.state = mi->second.state;
      if (!mi->second.party_name.empty() && party_name.empty()) m.party_label = mi->second.party_name;
    }
    m.dim = {t.number(r, cd1), f.dims == 2 ? t.number(r, cd2) : std::nan("")};
    const auto bi = boot.find({m.congress, m.id});
    for (int d = 0; d < 2; ++d) {
      const auto k = to_size(d);
      if (bi != boot.end()) {
        m.lo[k] = bi->second.lo[k];
        m.hi[k] = bi->second.hi[k];
      } else {
        const results::Interval iv = results::se_interval(m.dim[k], t.number(r, d == 0 ? cs1 : cs2));
        m.lo[k] = iv.lo;
        m.hi[k] = iv.hi;
      }
    }
    m.votes = t.number(r, cv);
    m.errors = t.number(r, ce);
    m.gmp = t.number(r, cg);
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<TrendRow> party_trends(const std::vector<MemberRow>& rows, int dims) {
  std::map<Key, std::array<std::vector<double>, 2>> by;  // (congress, party)
  for (const MemberRow& m : rows) {
    if (!std::isfinite(m.dim[0])) continue;
    auto& v = by[{m.congress, m.party}];
    v[0].push_back(m.dim[0]);
    if (dims == 2) v[1].push_back(m.dim[1]);
  }
  std::vector<TrendRow> out;
  for (const auto& [key, v] : by) {
    if (static_cast<int>(v[0].size()) < kTrendMinMembers) continue;
    TrendRow t;
    t.congress = key.first;
    t.party = key.second;
    t.members = static_cast<int>(v[0].size());
    t.median = {results::median(v[0]), dims == 2 ? results::median(v[1]) : std::nan("")};
    out.push_back(t);
  }
  return out;
}

std::vector<DistanceRow> party_distances(const std::vector<MemberRow>& rows, int dims) {
  std::map<int, std::vector<TrendRow>> by_congress;
  for (const TrendRow& t : party_trends(rows, dims)) by_congress[t.congress].push_back(t);
  std::vector<DistanceRow> out;
  for (auto& [congress, parties] : by_congress) {
    if (parties.size() < 2) continue;
    std::stable_sort(parties.begin(), parties.end(),
                     [](const TrendRow& a, const TrendRow& b) { return a.members > b.members; });
    DistanceRow d;
    d.congress = congress;
    d.first = parties[0].party;
    d.second = parties[1].party;
    for (std::size_t k = 0; k < 2; ++k)
      d.distance[k] = std::fabs(parties[0].median[k] - parties[1].median[k]);
    if (dims == 1) d.distance[1] = std::nan("");
    out.push_back(d);
  }
  return out;
}

std::vector<PassFit> pass_fits(const RunFiles& f) {
  const ResultTable t(f.fit, "fit.csv");
  const Col cp = t.column("pass"), cph = t.column("phase"), cl = t.column("loglik"), cv = t.column("votes"),
            cc = t.column("correct"), cpc = t.column("proportion_correct"), cg = t.column("gmp");
  const Col ca = t.optional("apre");
  // The minority's votes over the estimated roll calls: the errors of a
  // classification that puts everyone with the majority.
  double minority = 0;
  {
    const ResultTable r(f.rollcalls, "rollcalls.csv");
    const Col cy = r.column("yeas"), cn = r.column("nays"), ce = r.column("estimated");
    for (std::size_t k = 0; k < r.size(); ++k)
      if (r.number(k, ce) == 1) minority += std::min(r.number(k, cy), r.number(k, cn));
  }
  std::vector<PassFit> out;
  for (std::size_t r = 0; r < t.size(); ++r) {
    if (t.raw(r, cph) != "legislators") continue;
    PassFit p;
    p.pass = t.integer_or(r, cp, 0);
    p.loglik = t.number(r, cl);
    p.proportion = t.number(r, cpc);
    p.gmp = t.number(r, cg);
    p.apre = ca             ? t.number(r, ca)
             : minority > 0 ? (minority - (t.number(r, cv) - t.number(r, cc))) / minority
                            : std::nan("");
    out.push_back(p);
  }
  return out;
}

std::vector<std::string> run_warnings(const RunFiles& f, const std::vector<MemberRow>& rows) {
  std::vector<std::string> w;
  if (!f.run) {
    w.emplace_back("no run.json in the directory: the settings shown are what the CSV files tell");
  } else {
    const json& j = *f.run;
    const std::string status = j.value("status", json("")).is_string() ? j.value("status", "") : "";
    if (!status.empty() && status != "finished") {
      std::string s = "the run did not finish: its status is \"" + status + "\"";
      if (status == "running")
        s += " (the CSV files hold the last finished pass, " + std::to_string(f.pass) + ")";
      w.push_back(s);
    }
    if (j.contains("exit_status") && j["exit_status"].is_number_integer() && j["exit_status"].get<int>() != 0)
      w.push_back("the run ended with exit status " + j["exit_status"].dump());
    if (j.contains("converged") && j["converged"].is_boolean() && !j["converged"].get<bool>()) {
      // The tolerance of the verdict: --converge's, else the default one.
      json tol = j.value("converge_tolerance", json(nullptr));
      if (tol.is_null()) tol = j.value("verdict_tolerance", json(nullptr));
      std::string s = "the run did not converge: its last pass does not meet the rule at tolerance " +
                      text_of(tol) + " (more passes, or kestal run --converge --accelerate)";
      if (j.contains("still_moving") && j["still_moving"].is_array() && !j["still_moving"].empty()) {
        s += "; still moving:";
        for (const auto& m : j["still_moving"])
          if (m.is_string()) s += " " + m.get<std::string>() + ";";
        s.pop_back();
      }
      w.push_back(s);
    }
  }
  if (!f.members)
    w.emplace_back("no members.csv (kestal import writes it): names are those of the legislator file");
  const std::vector<PassFit> fits = pass_fits(f);
  if (fits.size() >= 2 && fits.back().loglik < fits[fits.size() - 2].loglik)
    w.push_back("the log-likelihood fell in the last pass (" + std::to_string(fits[fits.size() - 2].loglik) +
                " to " + std::to_string(fits.back().loglik) + ")");
  {
    const CsvTable& r = f.rollcalls;
    const std::size_t ce = r.column("estimated");
    std::size_t n = 0;
    for (std::size_t k = 0; k < r.rows.size(); ++k) n += r.number(k, ce) == 1 ? 0 : 1;
    if (n > 0)
      w.push_back(std::to_string(n) + " of " + std::to_string(r.rows.size()) +
                  " roll calls were not estimated (lopsided, or without yeas and nays)");
  }
  std::size_t no_votes = 0, no_interval = 0;
  for (const MemberRow& m : rows) {
    no_votes += std::isfinite(m.gmp) ? 0 : 1;
    no_interval += std::isfinite(m.lo[0]) ? 0 : 1;
  }
  if (no_votes > 0) w.push_back(std::to_string(no_votes) + " legislator rows have no votes in the fit");
  if (no_interval > 0) {
    std::string why = " (no standard errors: degree 2 or 3; bootstrap.csv gives intervals)";
    if (f.bootstrap)
      why = " in bootstrap.csv";
    else if (f.dims == 1)
      why = " (one-dimensional results have no standard errors; bootstrap.csv gives intervals)";
    w.push_back(std::to_string(no_interval) + " legislator rows have no interval" + why);
  }
  return w;
}

nlohmann::json page_data(const RunFiles& f) {
  const std::vector<MemberRow> rows = member_rows(f);
  json d;
  {
    std::string dir = std::filesystem::absolute(f.dir).lexically_normal().string();
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();  // "DIR/." reads "DIR/"
    d["directory"] = dir;
  }
  d["generated"] = utc_now();
  d["dims"] = f.dims;
  d["pass"] = f.pass;
  d["interval"] = f.bootstrap ? "bootstrap" : "se";
  {
    const std::size_t c = f.fit.column("weight2");
    d["weight2"] = number(f.dims == 2 ? f.fit.number(f.fit.rows.size() - 1, c) : std::nan(""));
  }

  // The run: settings from run.json, or what the CSV files tell.
  // Each row: the words, the value as shown, and the key of the file.
  json settings = json::array();
  const auto add = [&](const std::string& k, const json& v) { settings.push_back({k, setting_text(v)}); };
  if (f.run) {
    const json& j = *f.run;
    for (const char* k : {"program", "version", "commit", "command", "directory", "threads", "started",
                          "ended", "status", "exit_status", "passes_run", "converge_tolerance",
                          "verdict_tolerance", "converged", "accelerate", "extrapolations"})
      if (j.contains(k)) add(setting_label(k), j[k]);
    if (j.contains("control") && j["control"].is_object())
      for (const auto& [k, v] : j["control"].items()) add(setting_label("control." + k), v);
  } else {
    int lo = 0, hi = 0;
    const std::size_t c = f.rollcalls.column("congress");
    for (std::size_t r = 0; r < f.rollcalls.rows.size(); ++r) {
      const int v = f.rollcalls.whole(r, c);
      lo = r == 0 ? v : std::min(lo, v);
      hi = std::max(hi, v);
    }
    add("dimensions", f.dims);
    add("congresses estimated", std::to_string(lo) + "-" + std::to_string(hi));
    if (f.paths) {
      int deg = 0;
      const std::size_t cd = f.paths->column("degree");
      for (std::size_t r = 0; r < f.paths->rows.size(); ++r) deg = std::max(deg, f.paths->whole(r, cd));
      add("highest degree shown", deg);
    }
  }
  add("pass of the results", f.pass);
  // Convergence as the fit shows it: the log-likelihood of the last pass and
  // its change from the pass before.
  const std::vector<PassFit> fits = pass_fits(f);
  if (!fits.empty()) {
    add("passes in fit.csv", size_of(fits));
    const auto fixed = [](double v) {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.3f", v);
      return std::string(buf);
    };
    add("log-likelihood, last pass", fixed(fits.back().loglik));
    if (fits.size() >= 2)
      add("change from the pass before", fixed(fits.back().loglik - fits[fits.size() - 2].loglik));
    // The run's own convergence figures of its last pass, where fit.csv has
    // them, rounded as the summary rounds them.
    static const struct {
      const char* column;
      const char* label;
      const char* format;
    } kFigures[] = {{"loglik_change", "relative change of the log-likelihood, last pass", "%.2e"},
                    {"r_previous", "correlation with the pass before, last pass", "%.6f"}};
    const ResultTable fit_table(f.fit, "fit.csv");
    const Col phase = fit_table.column("phase");
    for (const auto& fig : kFigures) {
      const Col c = fit_table.optional(fig.column);
      if (!c) continue;
      for (std::size_t r = fit_table.size(); r-- > 0;) {
        if (fit_table.raw(r, phase) != "legislators") continue;
        add(fig.label, summary_number(fit_table.number(r, c), fig.format));
        break;
      }
    }
  }
  add("intervals", f.bootstrap ? "bootstrap.csv (_lo, _hi): " + interval_label(f)
                               : std::string("position -+ 1.96 outer-product standard errors (3.5-4x the "
                                             "bootstrap's spread)"));
  d["settings"] = settings;

  json fit = json::array();
  for (const PassFit& p : fits)
    fit.push_back({{"pass", p.pass},
                   {"loglik", number(p.loglik)},
                   {"proportion correct", number(p.proportion)},
                   {"APRE", number(p.apre)},
                   {"geometric mean probability", number(p.gmp)}});
  d["fit"] = fit;
  // fit.csv as shown (numbers rounded as the summary rounds them) and as
  // the file has it (for the page's download).
  {
    static const std::map<std::string, const char*> kFormats = {
        {"loglik", "%.3f"},    {"proportion_correct", "%.4f"},
        {"gmp", "%.4f"},       {"apre", "%.4f"},
        {"weight1", "%.4f"},   {"weight2", "%.4f"},
        {"beta", "%.4f"},      {"loglik_change", "%.2e"},
        {"r_previous", "%.6f"}};
    json shown = json::array();
    for (std::size_t r = 0; r < f.fit.rows.size(); ++r) {
      json row = json::array();
      for (std::size_t c = 0; c < f.fit.header.size(); ++c) {
        const auto fmt = kFormats.find(f.fit.header[c]);
        row.push_back(fmt == kFormats.end() ? f.fit.text(r, c)
                                            : summary_number(f.fit.number(r, c), fmt->second));
      }
      shown.push_back(row);
    }
    d["fit_table"] = {{"columns", f.fit.header}, {"rows", shown}, {"values", f.fit.rows}};
  }
  d["warnings"] = run_warnings(f, rows);

  // Parties in code order.
  std::map<int, std::string> parties;
  for (const MemberRow& m : rows) parties.emplace(m.party, m.party_label);
  json pj = json::array();
  std::vector<int> codes;
  codes.reserve(parties.size());
  for (const auto& entry : parties) codes.push_back(entry.first);
  // The program's one palette, as the figures colour the parties.
  for (const auto& [code, label] : parties)
    pj.push_back({{"code", code}, {"label", label}, {"colour", party_colour_among(codes, code).hex()}});
  d["parties"] = pj;

  // The member rows, column by column; names and states once each.
  std::map<std::string, int> name_index, state_index;
  json names = json::array(), states = json::array();
  const auto index_of = [](std::map<std::string, int>& idx, json& list, const std::string& s) {
    const auto [it, added] = idx.emplace(s, size_of(idx));
    if (added) list.push_back(s);
    return it->second;
  };
  json cols = json::object();
  for (const char* k :
       {"congress", "id", "name", "party", "state", "dim1", "lo1", "hi1", "votes", "errors", "gmp"})
    cols[k] = json::array();
  if (f.dims == 2)
    for (const char* k : {"dim2", "lo2", "hi2"}) cols[k] = json::array();
  for (const MemberRow& m : rows) {
    cols["congress"].push_back(m.congress);
    cols["id"].push_back(m.id);
    cols["name"].push_back(index_of(name_index, names, m.name));
    cols["party"].push_back(m.party);
    cols["state"].push_back(index_of(state_index, states, m.state));
    cols["dim1"].push_back(number(m.dim[0]));
    cols["lo1"].push_back(f.bootstrap ? number(m.lo[0]) : rounded(m.lo[0]));
    cols["hi1"].push_back(f.bootstrap ? number(m.hi[0]) : rounded(m.hi[0]));
    if (f.dims == 2) {
      cols["dim2"].push_back(number(m.dim[1]));
      cols["lo2"].push_back(f.bootstrap ? number(m.lo[1]) : rounded(m.lo[1]));
      cols["hi2"].push_back(f.bootstrap ? number(m.hi[1]) : rounded(m.hi[1]));
    }
    cols["votes"].push_back(number(m.votes));
    cols["errors"].push_back(number(m.errors));
    cols["gmp"].push_back(number(m.gmp));
  }
  cols["names"] = names;
  cols["states"] = states;
  d["members"] = cols;

  // Congresses: members and roll calls of each.
  std::map<int, std::array<int, 2>> count;
  for (const MemberRow& m : rows) ++count[m.congress][0];
  {
    const ResultTable rc(f.rollcalls, "rollcalls.csv");
    const Col c = rc.column("congress");
    for (std::size_t r = 0; r < rc.size(); ++r) ++count[rc.integer_or(r, c, 0)][1];
  }
  json cj = json::array();
  for (const auto& [c, n] : count) cj.push_back({{"congress", c}, {"members", n[0]}, {"rollcalls", n[1]}});
  d["congresses"] = cj;

  // By party and congress; a congress missing between two of a party's
  // gets a row without values, so that its line breaks there.
  // The trends of `of` (with bootstrap_parties.csv's intervals when
  // `intervals`).
  const auto trend_list = [&](const std::vector<MemberRow>& of, bool intervals) {
    std::vector<TrendRow> trends = party_trends(of, f.dims);
    std::stable_sort(trends.begin(), trends.end(),
                     [](const TrendRow& a, const TrendRow& b) { return a.party < b.party; });
    json tj = json::array();
    for (std::size_t k = 0; k < trends.size(); ++k) {
      const TrendRow& t = trends[k];
      if (k > 0 && trends[k - 1].party == t.party && trends[k - 1].congress + 1 < t.congress) {
        json gap = {{"congress", trends[k - 1].congress + 1}, {"party", parties[t.party]}, {"dim1", nullptr}};
        if (f.dims == 2) gap["dim2"] = nullptr;
        tj.push_back(gap);
      }
      json e = {{"congress", t.congress},
                {"party", parties[t.party]},
                {"members", t.members},
                {"dim1", rounded(t.median[0])}};
      if (f.dims == 2) e["dim2"] = rounded(t.median[1]);
      for (int dim = 0; dim < f.dims && f.parties && intervals; ++dim) {
        const std::string n = std::to_string(dim + 1);
        const PartyInterval* b = f.parties->find(t.congress, std::to_string(t.party), "median_dim" + n);
        if (b == nullptr) continue;
        f.parties->check(*b, at0(t.median, dim), f.legislators.file);
        e["lo" + n] = rounded(b->lo);
        e["hi" + n] = rounded(b->hi);
      }
      tj.push_back(e);
    }
    return tj;
  };
  d["trends"] = trend_list(rows, true);
  json dj = json::array();
  for (const DistanceRow& r : party_distances(rows, f.dims)) {
    for (int k = 0; k < f.dims; ++k) {
      json e = {{"congress", r.congress},
                {"dimension", "dimension " + std::to_string(k + 1)},
                {"parties", parties[r.first] + " - " + parties[r.second]},
                {"distance", rounded(at0(r.distance, k))}};
      // The file's distance is of the run's two largest parties, in either order.
      const PartyInterval* b = nullptr;
      for (const std::string& pair : {std::to_string(r.first) + "/" + std::to_string(r.second),
                                      std::to_string(r.second) + "/" + std::to_string(r.first)})
        if (f.parties && b == nullptr)
          b = f.parties->find(r.congress, pair, "distance_dim" + std::to_string(k + 1));
      if (b != nullptr) {
        f.parties->check(*b, at0(r.distance, k), f.legislators.file);
        e["lo"] = rounded(b->lo);
        e["hi"] = rounded(b->hi);
      }
      dj.push_back(e);
    }
  }
  d["distances"] = dj;
  // A run of more than one chamber: the rows' chambers and each chamber's
  // trends and distances (a member of both in a congress counts in each).
  std::vector<std::string> row_chamber;
  row_chamber.reserve(rows.size());
  for (const MemberRow& m : rows) row_chamber.push_back(m.chamber);
  const std::vector<std::string> named = chambers_named(row_chamber);
  if (named.size() > 1) {
    d["members"]["chamber"] = row_chamber;
    d["chambers"] = named;
    json ct = json::object(), cd = json::object();
    for (const std::string& ch : named) {
      std::vector<MemberRow> of;
      for (const MemberRow& m : rows)
        if (serves_in(m.chamber, ch)) of.push_back(m);
      ct[ch] = trend_list(of, false);
      json dl = json::array();
      for (const DistanceRow& r : party_distances(of, f.dims))
        for (int k = 0; k < f.dims; ++k)
          dl.push_back({{"congress", r.congress},
                        {"dimension", "dimension " + std::to_string(k + 1)},
                        {"parties", parties[r.first] + " - " + parties[r.second]},
                        {"distance", rounded(at0(r.distance, k))}});
      cd[ch] = dl;
    }
    d["chamber_trends"] = ct;
    d["chamber_distances"] = cd;
  }
  // What the trends' bands are.
  d["party_bands"] = f.parties ? json(bootstrap_band_label(f.parties->replicates)) : json(nullptr);
  return d;
}

std::map<int, nlohmann::json> rollcall_blocks(const RunFiles& f) {
  const ResultTable t(f.rollcalls, "rollcalls.csv");
  const Col cc = t.column("congress"), cr = t.column("rollcall"), cy = t.column("yeas"),
            cn = t.column("nays"), cs1 = t.column("spread1"), cm1 = t.column("midpoint1"),
            cs2 = t.column("spread2"), cm2 = t.column("midpoint2"), ce = t.column("estimated"),
            cv = t.column("votes"), cok = t.column("correct"), cg = t.column("gmp");
  // The descriptions of the import (kestal import --rollcalls), where
  // rollcalls.csv has them.
  std::vector<std::pair<const char*, Col>> described;
  for (const char* k : RollcallDescriptions::kColumns)
    if (const Col c = t.optional(k)) described.emplace_back(k, c);
  // The chamber of each roll call (--columns extended of a run of more than
  // one chamber) where rollcalls.csv says it for some: the page's chamber
  // filter keeps a congress's roll calls of the chamber chosen.
  if (const Col c = t.optional("chamber")) {
    bool said = false;
    for (std::size_t r = 0; r < t.size() && !said; ++r) said = !t.text(r, c).empty();
    if (said) described.emplace_back("chamber", c);
  }
  std::map<int, json> out;
  for (std::size_t r = 0; r < t.size(); ++r) {
    json& b = out[t.integer_or(r, cc, 0)];
    if (b.is_null()) {
      b = json::object();
      for (const char* k :
           {"rollcall", "yeas", "nays", "spread1", "midpoint1", "estimated", "votes", "correct", "gmp"})
        b[k] = json::array();
      if (f.dims == 2)
        for (const char* k : {"spread2", "midpoint2"}) b[k] = json::array();
      for (const auto& [k, c] : described) b[k] = json::array();
    }
    // A roll call not estimated (lopsided) has no spread or midpoint: the
    // zeros of the file are no estimate.
    const bool estimated = t.integer_or(r, ce, 0) == 1;
    const auto estimate = [&](Col c) { return estimated ? number(t.number(r, c)) : json(nullptr); };
    b["rollcall"].push_back(t.integer_or(r, cr, 0));
    b["yeas"].push_back(t.integer_or(r, cy, 0));
    b["nays"].push_back(t.integer_or(r, cn, 0));
    b["spread1"].push_back(estimate(cs1));
    b["midpoint1"].push_back(estimate(cm1));
    if (f.dims == 2) {
      b["spread2"].push_back(estimate(cs2));
      b["midpoint2"].push_back(estimate(cm2));
    }
    for (const auto& [k, c] : described)
      b[k].push_back(t.raw(r, c) == "NA" ? json(nullptr) : json(t.raw(r, c)));
    b["estimated"].push_back(t.integer_or(r, ce, 0));
    b["votes"].push_back(number(t.number(r, cv)));
    b["correct"].push_back(number(t.number(r, cok)));
    b["gmp"].push_back(number(t.number(r, cg)));
  }
  return out;
}

}  // namespace kestal::webreport
