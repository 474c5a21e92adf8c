// The finished run a bootstrap starts from: its control file and the last
// pass's estimates, read from the CSV results by column name.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "bootstrap/bootstrap.hpp"
#include "codec/control_file.hpp"
#include "driver/run_texts.hpp"
#include "records/records.hpp"
#include "results/table.hpp"
#include "store/arrays.hpp"
#include "tidy/tidy.hpp"

namespace kestal::boot {

// The CSV files hold single-precision values as 9 digits, which read back
// exactly into the store's type only if that type is IEEE single.
static_assert(std::is_same_v<real, float>, "the CSV values are read back as single precision");

namespace {

namespace fs = std::filesystem;

std::string read_whole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) fail("cannot open " + p.string() + ": " + std::strerror(errno));
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// 64-bit FNV-1a, continued over several texts.
void fnv(std::uint64_t& h, std::string_view text) {
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
}

Control read_control(const fs::path& path) {
  Control c;
  const std::string text = read_whole(path);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(at, nl - at);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      c.line_end = "\r\n";
    }
    c.lines.push_back(line);
    at = nl + 1;
  }
  const std::string file = path.string();
  if (c.lines.size() < 10)
    fail(file + ": " + std::to_string(c.lines.size()) + " lines, a control file has 10");
  // The names and the run parameters as the run reads them.
  for (std::size_t i = 0; i < c.names.size(); ++i) c.names[i] = codec::name_of(c.lines[i]);
  static_cast<codec::RunParameters&>(c) =
      codec::decode_parameters(at1(c.lines, codec::kParamsLine), Where{file, codec::kParamsLine});
  return c;
}

// Every row of a results file must be of the last pass.
void check_pass(const results::ResultTable& t, int pass) {
  const results::Col c = t.column("pass");
  for (std::size_t r = 0; r < t.size(); ++r)
    if (t.integer(r, c) != pass)
      fail(t.file() + ", line " + std::to_string(t.line(r)) + ": pass " + t.raw(r, c) +
           ", fit.csv ends with pass " + std::to_string(pass) + ": the results are not of one finished pass");
}

// What run.json, when the run wrote one, says: whether it finished, how many
// passes it ran from which, and the convergence tolerance it ran with.
struct RunJson {
  bool present = false;
  std::string status;
  int passes_run = 0, first_pass = 0, last_pass = 0;
  bool has_control = false;
  std::optional<double> converge;  // unset: every pass of the control file
  std::string accelerate;          // --accelerate's methods; empty: none
};

RunJson run_json(const fs::path& dir) {
  RunJson r;
  std::error_code ec;
  const fs::path p = dir / "run.json";
  if (!fs::exists(p, ec)) return r;
  r.present = true;
  const std::string file = p.string();
  const nlohmann::json j = nlohmann::json::parse(read_whole(p), nullptr, false);
  if (j.is_discarded() || !j.is_object()) fail(file + ": not a JSON object");
  const auto integer = [&](const nlohmann::json& o, const char* key, const std::string& where) {
    if (!o.contains(key) || !o[key].is_number_integer())
      fail(file + ": " + where + key + " is not an integer: not the record of a finished run");
    const long long v = o[key].get<long long>();
    if (v < 0 || v > 100000) fail(file + ": " + where + key + " " + std::to_string(v) + " out of range");
    return static_cast<int>(v);
  };
  if (!j.contains("status") || !j["status"].is_string()) fail(file + ": no status: not the record of a run");
  r.status = j["status"].get<std::string>();
  if (r.status != "finished") return r;
  r.passes_run = integer(j, "passes_run", "");
  if (j.contains("control") && j["control"].is_object()) {
    r.has_control = true;
    r.first_pass = integer(j["control"], "first_pass", "control.");
    r.last_pass = integer(j["control"], "last_pass", "control.");
  }
  const bool has_tolerance = j.contains("converge_tolerance") && !j["converge_tolerance"].is_null();
  if (has_tolerance) {
    const nlohmann::json& t = j["converge_tolerance"];
    // The range --converge takes.
    if (!t.is_number() || !(t.get<double>() > 0 && t.get<double>() <= 0.5))
      fail(file + ": converge_tolerance " + t.dump() +
           " is not a tolerance of --converge (above 0, at most 0.5, or null)");
    r.converge = t.get<double>();
  }
  // The methods as `kestal run --accelerate` takes them (a record written
  // before --accelerate existed has none).
  if (j.contains("accelerate") && !j["accelerate"].is_null()) {
    const nlohmann::json& a = j["accelerate"];
    if (!a.is_string()) fail(file + ": accelerate " + a.dump() + " is not a list of methods (or null)");
    RunOptions opt;
    const std::optional<std::string> error = parse_run_texts(
        {has_tolerance ? tolerance_text(*r.converge) : "", a.get<std::string>()}, has_tolerance, true, opt);
    if (error) fail(file + ": accelerate " + a.dump() + ": " + *error);
    r.accelerate = acceleration_text(opt);
  }
  return r;
}

}  // namespace

FittedRun read_fitted_run(const fs::path& dir) {
  FittedRun run;
  run.dir = dir;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) fail("the run directory " + dir.string() + " is not a directory");
  const fs::path control = dir / "KESTALSTART.DAT";
  if (!fs::exists(control, ec)) fail(dir.string() + " holds no control file KESTALSTART.DAT: not a run");
  for (const char* f : {"fit.csv", "legislators.csv", "rollcalls.csv", "paths.csv"})
    if (!fs::exists(dir / f, ec))
      fail(dir.string() + " holds no " + f + ": not a finished run (run kestal there first)");
  run.control = read_control(control);
  const Control& c = run.control;
  if (c.ns != 1 && c.ns != 2)
    fail(control.string() + ", line 9: " + std::to_string(c.ns) + " dimensions, the bootstrap takes 1 or 2");
  for (int i : {0, 2, 4, 5, 6})
    if (!fs::exists(dir / at0(c.names, i), ec))
      fail(control.string() + ", line " + std::to_string(i + 1) + ": input file " + at0(c.names, i) +
           " not found in " + dir.string());
  // No file of the run (its input, its results) may be one the bootstrap
  // writes: the merge would replace it.
  {
    const auto resolved = [&](const fs::path& p) {
      std::error_code e;
      const fs::path r = fs::weakly_canonical(p, e);
      return e ? p.lexically_normal() : r;
    };
    const fs::path boot = resolved(dir / "bootstrap");
    for (int i = 0; i < 7; ++i) {
      const std::string& name = at0(c.names, i);
      if (name.empty() || name == "/dev/null") continue;
      const fs::path p = resolved(dir / name);
      bool written = p.parent_path() == boot || p == boot;
      for (const std::string& out : results::file_names(results::Writer::kBootstrap))
        written = written || p == resolved(dir / out);
      if (written)
        fail(control.string() + ", line " + std::to_string(i + 1) + ": " + name +
             " is a file the bootstrap writes: name the run's files otherwise");
    }
  }

  Fitted& f = run.fitted;
  using results::Col;
  using results::ResultTable;
  const ResultTable fit = ResultTable::read(dir / "fit.csv", "fit.csv");
  if (fit.empty()) fail(fit.file() + ": no pass finished");
  const std::size_t last = fit.size() - 1;
  f.last_pass = fit.integer(last, fit.column("pass"));
  if (fit.raw(last, fit.column("phase")) != "legislators")
    fail(fit.file() + ", line " + std::to_string(fit.line(last)) + ": the last pass did not finish");
  const RunJson record = run_json(dir);
  const std::string json = (dir / "run.json").string();
  if (record.present && record.status != "finished")
    fail(json + ": the run is " + record.status + ", not finished");
  run.converge = record.converge.value_or(0);
  run.accelerate = record.accelerate;
  // The record and the results must tell of one run: the passes it ran end
  // with the results' last pass, within the control file's passes.
  if (record.present && record.has_control && (record.first_pass != c.npass1 || record.last_pass != c.npass2))
    fail(json + ": passes " + std::to_string(record.first_pass) + "-" + std::to_string(record.last_pass) +
         ", the control file " + control.string() + " runs passes " + std::to_string(c.npass1) + "-" +
         std::to_string(c.npass2) + ": not the record of this run");
  if (record.present && record.passes_run > 0 && c.npass1 + record.passes_run - 1 != f.last_pass)
    fail(json + ": finished after " + std::to_string(record.passes_run) + " passes (to pass " +
         std::to_string(c.npass1 + record.passes_run - 1) + "), the results in " + fit.file() +
         " end with pass " + std::to_string(f.last_pass) + ": they are not of one run");
  if (record.present && record.passes_run <= 0) fail(json + ": finished after no pass: not a finished run");
  if (f.last_pass > c.npass2 || f.last_pass < c.npass1 || (!record.converge && f.last_pass != c.npass2))
    fail(fit.file() + ": the results end with pass " + std::to_string(f.last_pass) +
         ", the control file runs to pass " + std::to_string(c.npass2) +
         (record.converge ? "" : " without a convergence rule") + ": not a finished run");
  f.beta = fit.single(last, fit.column("beta"));
  f.weight2 = c.ns == 2 ? fit.single(last, fit.column("weight2")) : std::numeric_limits<real>::quiet_NaN();

  const ResultTable leg = ResultTable::read(dir / "legislators.csv", "legislators.csv");
  check_pass(leg, f.last_pass);
  {
    const Col cc = leg.column("congress"), ci = leg.column("id"), cn = leg.column("name"),
              cp = leg.column("party"), c1 = leg.column("dim1"), c2 = leg.column("dim2");
    const Col cdeg = leg.optional("degree"), cbound = leg.optional("at_bound"), cch = leg.optional("chamber");
    f.extended = cbound.present();
    for (std::size_t r = 0; r < leg.size(); ++r) {
      Fitted::Row row;
      row.congress = leg.integer(r, cc);
      row.id = leg.raw(r, ci);
      row.name = leg.raw(r, cn);
      row.party = leg.raw(r, cp);
      row.x[0] = leg.single(r, c1);
      row.x[1] = c.ns == 2 ? leg.single(r, c2) : 0.0F;
      if (f.extended) {
        row.degree = cdeg ? leg.raw(r, cdeg) : "NA";
        row.at_bound = leg.raw(r, cbound);
        row.chamber = cch ? leg.raw(r, cch) : "NA";
      }
      f.rows.push_back(std::move(row));
    }
  }
  const ResultTable rc = ResultTable::read(dir / "rollcalls.csv", "rollcalls.csv");
  check_pass(rc, f.last_pass);
  {
    const Col cc = rc.column("congress"), cr = rc.column("rollcall"), cpos = rc.column("position"),
              ce = rc.column("estimated"), s1 = rc.column("spread1"), m1 = rc.column("midpoint1"),
              s2 = rc.column("spread2"), m2 = rc.column("midpoint2"), cch = rc.optional("chamber");
    for (std::size_t r = 0; r < rc.size(); ++r) {
      Fitted::RollCall j;
      j.congress = rc.integer(r, cc);
      j.number = rc.integer(r, cr);
      j.position = rc.integer(r, cpos);
      j.estimated = rc.integer(r, ce) == 1;
      j.spr[0] = rc.single(r, s1);
      j.mid[0] = rc.single(r, m1);
      if (c.ns == 2) {
        j.spr[1] = rc.single(r, s2);
        j.mid[1] = rc.single(r, m2);
      }
      if (f.extended) j.chamber = cch ? rc.raw(r, cch) : "NA";
      f.rollcalls.push_back(std::move(j));
    }
  }
  const ResultTable paths = ResultTable::read(dir / "paths.csv", "paths.csv");
  check_pass(paths, f.last_pass);
  {
    const Col ci = paths.column("id"), cn = paths.column("name"), cp = paths.column("party"),
              cd = paths.column("degree"), cch = paths.optional("chamber");
    Col coef[2][4];
    for (int d = 0; d < 2; ++d)
      for (int m = 0; m < 4; ++m)
        coef[d][m] = paths.optional("dim" + std::to_string(d + 1) + "_coef" + std::to_string(m));
    for (std::size_t r = 0; r < paths.size(); ++r) {
      Fitted::Path p;
      p.id = paths.raw(r, ci);
      p.name = paths.raw(r, cn);
      p.party = paths.raw(r, cp);
      p.degree = paths.integer(r, cd);
      for (int d = 0; d < 2; ++d)
        for (int m = 0; m < 4; ++m) p.coef[d][m] = paths.single(r, coef[d][m]);
      if (f.extended) p.chamber = cch ? paths.raw(r, cch) : "NA";
      f.paths.push_back(std::move(p));
    }
  }

  // Every value a draw reads must be a number.
  const auto finite = [](real v) { return std::isfinite(v); };
  if (!finite(f.beta) || (c.ns == 2 && !finite(f.weight2)))
    fail(fit.file() + ", line " + std::to_string(fit.line(last)) + ": the weights are not numbers");
  for (std::size_t r = 0; r < f.rows.size(); ++r)
    if (f.rows[r].congress >= c.nfirst && f.rows[r].congress <= c.nlast &&
        (!finite(f.rows[r].x[0]) || !finite(f.rows[r].x[1])))
      fail(leg.file() + ", line " + std::to_string(leg.line(r)) + ": the position is not a number");
  for (std::size_t j = 0; j < f.rollcalls.size(); ++j) {
    const Fitted::RollCall& x = f.rollcalls[j];
    if (x.estimated && !(finite(x.spr[0]) && finite(x.mid[0]) && finite(x.spr[1]) && finite(x.mid[1])))
      fail(rc.file() + ", line " + std::to_string(rc.line(j)) + ": the spread or midpoint is not a number");
  }

  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char* name : {"KESTALSTART.DAT", "fit.csv", "legislators.csv", "rollcalls.csv", "paths.csv"}) {
    fnv(h, name);
    fnv(h, read_whole(dir / name));
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  run.fingerprint = hex;
  return run;
}

std::vector<std::string> read_lines_kept(const fs::path& p) {
  const std::string text = read_whole(p);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    nl = nl == std::string::npos ? text.size() : nl + 1;
    lines.push_back(text.substr(at, nl - at));
    at = nl;
  }
  return lines;
}

}  // namespace kestal::boot
