// Reading the files of a run for the report, and the checks that they belong
// together.
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "records/records.hpp"
#include "webreport/webreport.hpp"

namespace kestal::webreport {

namespace {

bool is_file(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

// The one pass of a file's `pass` column (every row the same).
int pass_of(const CsvTable& t) {
  const std::size_t c = t.column("pass");
  int pass = 0;
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const int p = t.whole(r, c);
    if (r == 0) {
      pass = p;
    } else if (p != pass) {
      fail(t.file + ", line " + std::to_string(t.line[r]) + ": rows of pass " + t.text(r, c) +
           " after rows of pass " + std::to_string(pass) +
           ": the file mixes two runs; run the estimation again");
    }
  }
  return pass;
}

// Whether a column has a value (not NA) in any row: the second dimension.
bool has_values(const CsvTable& t, std::string_view column) {
  const std::size_t c = t.column(column);
  for (const auto& row : t.rows)
    if (row[c] != "NA") return true;
  return false;
}

[[noreturn]] void different_runs(const std::string& what) {
  fail(what +
       ": the files are of different runs (or of a run still writing them); run the estimation "
       "again or report another directory");
}

nlohmann::json read_run_json(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) fail("cannot open " + p.string());
  std::stringstream ss;
  ss << in.rdbuf();
  nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) fail(p.string() + ": not a JSON object");
  return j;
}

}  // namespace

RunFiles read_run_files(const std::filesystem::path& dir) {
  RunFiles f;
  f.dir = dir;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) fail(dir.string() + " is not a directory");
  for (const char* name : {"legislators.csv", "rollcalls.csv", "fit.csv"}) {
    if (!is_file(dir / name))
      fail(dir.string() + " holds no results (no " + name +
           "): run the estimation there first (kestal run DIR)");
  }
  f.legislators = read_csv(dir / "legislators.csv");
  f.rollcalls = read_csv(dir / "rollcalls.csv");
  f.fit = read_csv(dir / "fit.csv");
  if (f.legislators.rows.empty() || f.fit.rows.empty())
    fail(dir.string() + " holds no results (" + (f.legislators.rows.empty() ? "legislators.csv" : "fit.csv") +
         " has no rows): run the estimation there first (kestal run DIR)");
  if (is_file(dir / "paths.csv")) f.paths = read_csv(dir / "paths.csv");
  if (is_file(dir / "members.csv")) f.members = read_csv(dir / "members.csv");
  if (is_file(dir / "bootstrap.csv")) f.bootstrap = read_csv(dir / "bootstrap.csv");
  if (is_file(dir / "bootstrap_parties.csv"))
    f.parties = read_bootstrap_parties(dir / "bootstrap_parties.csv");
  if (is_file(dir / "run.json")) f.run = read_run_json(dir / "run.json");

  // One pass in every file; fit.csv holds every pass so far, the last of
  // them the one of the other files.
  f.pass = pass_of(f.legislators);
  const auto same_pass = [&](const CsvTable& t) {
    if (t.rows.empty()) return;
    const int p = pass_of(t);
    if (p != f.pass)
      different_runs(t.file + " holds pass " + std::to_string(p) + ", " + f.legislators.file + " pass " +
                     std::to_string(f.pass));
  };
  same_pass(f.rollcalls);
  if (f.paths) same_pass(*f.paths);
  {
    const std::size_t c = f.fit.column("pass");
    int last = 0;
    for (std::size_t r = 0; r < f.fit.rows.size(); ++r) last = std::max(last, f.fit.whole(r, c));
    if (last != f.pass)
      different_runs(f.fit.file + " ends with pass " + std::to_string(last) + ", " + f.legislators.file +
                     " holds pass " + std::to_string(f.pass));
  }

  // run.json's passes run end with the pass of the CSV files.
  if (f.run && f.run->contains("passes_run") && !(*f.run)["passes_run"].is_null()) {
    const nlohmann::json& j = *f.run;
    const auto whole = [&](const nlohmann::json& v, const char* key) {
      if (!v.is_number_integer())
        fail((dir / "run.json").string() + ": \"" + key + "\" is not a whole number (" + v.dump() + ")");
      return v.get<int>();
    };
    int first = 1;
    if (j.contains("control") && j["control"].is_object() && j["control"].contains("first_pass") &&
        !j["control"]["first_pass"].is_null())
      first = whole(j["control"]["first_pass"], "first_pass");
    const int run = whole(j["passes_run"], "passes_run");
    if (first + run - 1 != f.pass)
      different_runs((dir / "run.json").string() + " says " + std::to_string(run) +
                     " pass(es) run (the last pass " + std::to_string(first + run - 1) + "), " +
                     f.legislators.file + " holds pass " + std::to_string(f.pass));
  }
  // Positions to show.
  {
    const std::size_t c = f.legislators.column("dim1");
    bool any = false;
    for (std::size_t r = 0; r < f.legislators.rows.size() && !any; ++r)
      any = std::isfinite(f.legislators.number(r, c));
    if (!any)
      fail(f.legislators.file + ": no row has a position (dim1 is NA in all " +
           std::to_string(f.legislators.rows.size()) + " rows): nothing to show; run the estimation again");
  }

  // One number of dimensions.
  f.dims = has_values(f.legislators, "dim2") ? 2 : 1;
  const auto same_dims = [&](const CsvTable& t, std::string_view column) {
    if (t.rows.empty()) return;
    const int d = has_values(t, column) ? 2 : 1;
    if (d != f.dims)
      different_runs(t.file + " has " + std::to_string(d) + " dimension(s), " + f.legislators.file + " " +
                     std::to_string(f.dims));
  };
  same_dims(f.rollcalls, "spread2");
  same_dims(f.fit, "weight2");
  if (f.run && f.run->contains("control") && (*f.run)["control"].is_object()) {
    const nlohmann::json& c = (*f.run)["control"];
    if (c.contains("dimensions") && c["dimensions"].is_number_integer() &&
        c["dimensions"].get<int>() != f.dims)
      different_runs((dir / "run.json").string() + " says " + std::to_string(c["dimensions"].get<int>()) +
                     " dimension(s), " + f.legislators.file + " has " + std::to_string(f.dims));
  }

  // The roll calls' congresses are the legislators'.
  std::set<int> congresses;
  std::set<std::pair<int, int>> rows;
  {
    const std::size_t cc = f.legislators.column("congress"), ci = f.legislators.column("id");
    for (std::size_t r = 0; r < f.legislators.rows.size(); ++r) {
      const int c = f.legislators.whole(r, cc);
      congresses.insert(c);
      rows.emplace(c, f.legislators.whole(r, ci));
    }
  }
  {
    const std::size_t cc = f.rollcalls.column("congress");
    for (std::size_t r = 0; r < f.rollcalls.rows.size(); ++r) {
      const int c = f.rollcalls.whole(r, cc);
      if (congresses.count(c) == 0)
        different_runs(f.rollcalls.file + ", line " + std::to_string(f.rollcalls.line[r]) + ": congress " +
                       std::to_string(c) + " has no rows in " + f.legislators.file);
    }
  }
  // bootstrap.csv has one row per legislator row of the run.
  if (f.bootstrap) {
    const CsvTable& b = *f.bootstrap;
    const std::size_t cc = b.column("congress"), ci = b.column("id");
    std::set<std::pair<int, int>> seen;
    for (std::size_t r = 0; r < b.rows.size(); ++r) {
      const std::pair<int, int> key{b.whole(r, cc), b.whole(r, ci)};
      if (rows.count(key) == 0)
        different_runs(b.file + ", line " + std::to_string(b.line[r]) + ": congress " +
                       std::to_string(key.first) + ", id " + std::to_string(key.second) + " has no row in " +
                       f.legislators.file);
      seen.insert(key);
    }
    if (seen.size() != rows.size())
      different_runs(b.file + " has " + std::to_string(seen.size()) + " legislator rows, " +
                     f.legislators.file + " " + std::to_string(rows.size()));
    for (const char* col : {"dim1_lo", "dim1_hi"}) (void)b.column(col);
    if (f.dims == 2)
      for (const char* col : {"dim2_lo", "dim2_hi"}) (void)b.column(col);
  }
  return f;
}

}  // namespace kestal::webreport
