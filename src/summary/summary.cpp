/*
 * Turns the files a run leaves in its directory into a readable summary, a per-congress CSV table,
 * or a comparison of two runs. Each entry point first loads the directory into a Results, takes
 * the rows of the highest pass from it, and derives a verdict on convergence or a list of doubts
 * about whether the files agree. Tables are built as rows of text cells and padded at the end, so
 * numbers are formatted before they are laid out. A missing number travels as NaN through the
 * arithmetic and becomes "NA" in the text. The groupings by congress, party and chamber hold
 * pointers into the vector of rows, which therefore has to outlive them and stay unchanged.
 */
#include "summary/summary.hpp"

#include <locale.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "driver/convergence.hpp"
#include "parties/parties.hpp"
#include "records/records.hpp"
#include "results/rules.hpp"
#include "results/table.hpp"
#include "tidy/bootstrap_parties.hpp"
#include "tidy/chambers.hpp"
#include "tidy/interval_kind.hpp"
#include "tidy/tidy.hpp"

namespace kestal {

namespace {

namespace fs = std::filesystem;

// Rows with fewer votes than this, or a standard error above kLargeSe, are
// named among the warnings: their positions rest on little.
constexpr int kFewVotes = 25;
constexpr double kLargeSe = 0.5;
// Members listed at each end of a dimension.
constexpr std::size_t kExtremes = 5;
// Rows listed in a warning.
constexpr std::size_t kListed = 5;

// Stands for a value that is missing. Comparisons with NaN are false, so a test such as se >
// kLargeSe passes over a missing figure without a check of its own.
const double kNa = std::nan("");

using results::Col;
using results::ResultTable;

// One legislator in one congress at one pass; the pair (congress, id) is what compare_text matches
// two runs by. read_results gives votes the fallback -1, which differs from a real count of 0, and
// the warning on few votes tests for that.
struct LegRow {
  int pass = 0, congress = 0, id = 0, party = 0, votes = 0;
  int degree = -1;  // legislators.csv's degree (--columns extended); -1: not known
  std::string name, party_name;
  std::string chamber;  // "House", "Senate", "House;Senate"; "" in a run of one chamber
  // The second element stays NaN in a run of one dimension, so code that always handles two
  // dimensions needs no special case.
  double dim[2] = {kNa, kNa};
  double se[2] = {kNa, kNa};
};

// The figures of one fit.csv row. They start as NaN, so a default FitPass can stand in for a run
// without fit rows and print as NA.
struct FitPass {
  int pass = 0;
  double loglik = kNa, votes = kNa, proportion = kNa, apre = kNa, gmp = kNa, weight2 = kNa, beta = kNa;
  double change = kNa, r_previous = kNa;
};

// What the reports share after reading. An absent fit.csv leaves has_fit false and fit empty, and
// an absent run.json leaves record empty; neither stops the reading.
struct Results {
  fs::path dir;
  std::vector<LegRow> rows;  // the last pass's rows of legislators.csv
  int dims = 1;
  std::vector<FitPass> fit;           // the legislators row of every pass
  bool has_fit = false;               // fit.csv is there
  int fit_last = 0;                   // the last pass of fit.csv (any phase)
  bool has_degree = false;            // legislators.csv has the degree column (--columns extended)
  std::vector<std::string> chambers;  // those the rows name (tidy/chambers.hpp); none: one chamber
  std::optional<nlohmann::json> record;
};

// An empty directory means the current one; messages then name the bare file.
fs::path in_dir(const fs::path& dir, const char* name) { return dir.empty() ? fs::path(name) : dir / name; }

// Loads one run directory. legislators.csv is required and its absence ends the reading with a
// hint to run the estimation; fit.csv and run.json are optional. A run.json that is there but
// cannot be parsed is an error, since taking it for absent would hide a damaged record.
Results read_results(const fs::path& dir) {
  // With an error code the filesystem queries return false on failure instead of throwing, so a
  // path that cannot be examined is treated like one that is not there.
  std::error_code ec;
  if (!fs::is_directory(dir.empty() ? fs::path(".") : dir, ec))
    fail("the run directory " + dir.string() + " is not a directory");
  Results res;
  res.dir = dir;
  const fs::path legfile = in_dir(dir, "legislators.csv");
  if (!fs::exists(legfile, ec))
    fail("no " + legfile.string() + ": run the estimation first (kestal run " + dir.string() + ")");
  const ResultTable leg = ResultTable::read(legfile, "legislators.csv");
  // These four columns are asked for with column(), the others below with optional(): a file
  // without names, parties or standard errors can still be summarized.
  const Col cpass = leg.column("pass"), ccong = leg.column("congress"), cid = leg.column("id"),
            cd1 = leg.column("dim1");
  const Col cname = leg.optional("name"), cparty = leg.optional("party"), cpname = leg.optional("party_name"),
            cd2 = leg.optional("dim2"), cse1 = leg.optional("se1"), cse2 = leg.optional("se2"),
            cvotes = leg.optional("votes"), cdegree = leg.optional("degree");
  res.has_degree = cdegree.present();
  const std::vector<std::string> chambers = row_chambers_in(leg, dir);
  res.chambers = chambers_named(chambers);
  if (res.chambers.size() < 2) res.chambers.clear();  // one chamber: the summary of one, as before
  // Rows are kept whatever their pass; last_pass makes the selection later. The chamber names run
  // parallel to the file's rows, so both are indexed by the same r.
  for (std::size_t r = 0; r < leg.size(); ++r) {
    LegRow x;
    if (!chambers.empty()) x.chamber = chambers[r];
    x.pass = leg.integer(r, cpass);
    x.congress = leg.integer(r, ccong);
    x.id = leg.integer(r, cid);
    x.party = leg.integer_or(r, cparty, 0);
    x.votes = leg.integer_or(r, cvotes, -1);
    x.degree = leg.integer_or(r, cdegree, -1);
    x.name = leg.text(r, cname);
    x.party_name = leg.text(r, cpname);
    // Rows without a name for the party get the label of its code, so the tables have something to
    // print in the party column.
    if (x.party_name.empty()) x.party_name = party_label(x.party);
    x.dim[0] = leg.number(r, cd1);
    x.dim[1] = leg.number(r, cd2);
    x.se[0] = leg.number(r, cse1);
    x.se[1] = leg.number(r, cse2);
    // The number of dimensions comes from the data, not the header: one finite dim2 in any row
    // makes it 2, while a dim2 column holding nothing but NA leaves it at 1.
    if (std::isfinite(x.dim[1])) res.dims = 2;
    res.rows.push_back(std::move(x));
  }
  const fs::path fitfile = in_dir(dir, "fit.csv");
  if (fs::exists(fitfile, ec)) {
    const ResultTable fit = ResultTable::read(fitfile, "fit.csv");
    const Col cp = fit.column("pass"), cph = fit.column("phase");
    const auto col = [&](const char* n) { return fit.optional(n); };
    const auto cl = col("loglik"), cv = col("votes"), cpc = col("proportion_correct"), ca = col("apre"),
               cg = col("gmp"), cw2 = col("weight2"), cb = col("beta"), cc = col("loglik_change"),
               cr = col("r_previous");
    res.has_fit = true;
    for (std::size_t r = 0; r < fit.size(); ++r) {
      // Taken before the phase filter below, so a later pass that got only as far as another phase
      // still counts. doubts_of compares this number with the pass of legislators.csv.
      res.fit_last = std::max(res.fit_last, fit.integer(r, cp));
      // Each pass can have rows of several phases; the figures reported are those after the
      // legislators step.
      if (fit.raw(r, cph) != "legislators") continue;
      FitPass f;
      f.pass = fit.integer(r, cp);
      f.loglik = fit.number(r, cl);
      f.votes = fit.number(r, cv);
      f.proportion = fit.number(r, cpc);
      f.apre = fit.number(r, ca);
      f.gmp = fit.number(r, cg);
      f.weight2 = fit.number(r, cw2);
      f.beta = fit.number(r, cb);
      f.change = fit.number(r, cc);
      f.r_previous = fit.number(r, cr);
      res.fit.push_back(f);
    }
  }
  const fs::path recfile = in_dir(dir, "run.json");
  if (fs::exists(recfile, ec)) {
    // The whole text is read first and parsed in one go. Syntax errors arrive as exceptions of the
    // JSON library and are turned into a message that names the file.
    std::ifstream in(recfile);
    std::stringstream ss;
    ss << in.rdbuf();
    try {
      nlohmann::json j = nlohmann::json::parse(ss.str());
      if (!j.is_object()) fail(recfile.string() + ": not a JSON object");
      // The record is set only after the check that it is an object, so later code can look up
      // keys without testing its type again.
      res.record = std::move(j);
    } catch (const nlohmann::json::exception& e) {
      fail(recfile.string() + ": not a readable record of a run: " + e.what());
    }
  }
  return res;
}

// Formats one number; the format must take exactly one double. NaN and infinities give "NA", which
// keeps them from showing as "nan" or "inf" in a table. Text longer than 63 characters is cut by
// snprintf.
std::string fmt(const char* format, double v) {
  if (!std::isfinite(v)) return "NA";
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace

std::size_t display_width(std::string_view text) {
  // wcwidth reads the widths of the C.UTF-8 locale, set for this thread only
  // while it counts (the program's own locale stays "C", where every
  // character beyond ASCII would count one column); without that locale,
  // every character counts one.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  // uselocale returns the locale the thread had, which is put back just before the single return.
  // An early return added between the two would leave the thread in the UTF-8 locale.
  const locale_t before = utf8 != nullptr ? ::uselocale(utf8) : nullptr;
  std::size_t width = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The sequence's length and its first bits; a byte that starts none (a
    // stray continuation byte, 0xF8 and up) stands for itself.
    const std::size_t len = b < 0x80           ? 1
                            : (b >> 5) == 0x6  ? 2
                            : (b >> 4) == 0xE  ? 3
                            : (b >> 3) == 0x1E ? 4
                                               : 0;
    // Strips the length marker from the first byte; the loop below appends six bits per
    // continuation byte. For the bytes C3 A9, C3 & 1F is 3, and 3 shifted by six with 29 added in
    // gives E9, the code point of an e with an acute accent.
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
    // The length test comes before the loop reads ahead, so a sequence cut off at the end of the
    // text is counted as invalid and no byte past the end is touched.
    bool ok = len > 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      ok = (c & 0xC0u) == 0x80u;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    // Only one byte is skipped, not the length the first byte announced, so a good character right
    // after a broken one is still decoded. C3 followed by the letter a counts two columns: one for
    // the stray byte, one for the a.
    if (!ok) {
      ++width;  // shown as one replacement character
      ++i;
      continue;
    }
    i += len;
    // The width the UTF-8 tables give (0 for a combining mark, 2 for a wide
    // character), else one column.
    const int w = ::wcwidth(static_cast<wchar_t>(cp));
    // wcwidth gives -1 for a character it cannot print. That has to be caught before the
    // conversion, since -1 as an unsigned size would be enormous.
    width += w < 0 ? 1 : static_cast<std::size_t>(w);
  }
  if (utf8 != nullptr) ::uselocale(before);
  return width;
}

namespace {

// A table of text cells, columns padded to their widest cell by display
// width (a UTF-8 name takes as many columns as it shows); numbers (columns
// after the first `left`) right-aligned.
std::string aligned(const std::vector<std::vector<std::string>>& rows, std::size_t left = 1,
                    const std::string& indent = "  ") {
  // Widths are gathered over the whole table first, header included, and the lines are built in a
  // second pass. Rows may differ in length: the list of widths grows to the longest, and a short
  // row simply ends early.
  std::vector<std::size_t> w;
  for (const auto& r : rows) {
    if (w.size() < r.size()) w.resize(r.size(), 0);
    for (std::size_t c = 0; c < r.size(); ++c) w[c] = std::max(w[c], display_width(r[c]));
  }
  std::string out;
  for (const auto& r : rows) {
    std::string line = indent;
    for (std::size_t c = 0; c < r.size(); ++c) {
      // Cannot go below zero, because w[c] is the maximum over these same cells. With widths 4 and
      // 6, the cells "12" and "-3.500" become "12", two spaces of padding, the two-space gap, then
      // "-3.500".
      const std::string pad(w[c] - display_width(r[c]), ' ');
      if (c > 0) line += "  ";
      line += c < left ? r[c] + pad : pad + r[c];
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Each row gives exactly one line ending in a newline, as long as its cells hold no line
    // break. worst_rollcalls_text relies on this when it takes the table apart again.
    out += line + "\n";
  }
  return out;
}

using results::median;

// The sample standard deviation, with divisor n - 1, over the finite values. It goes over the data
// twice, first for the mean and then for the squared deviations. For 1, 3 and NaN the mean is 2,
// the squares sum to 2 and the result is about 1.414.
double sd(const std::vector<double>& v) {
  double s = 0, ss = 0;
  std::size_t n = 0;
  for (double x : v) {
    if (!std::isfinite(x)) continue;
    s += x;
    ++n;
  }
  // A single value has no spread, and n - 1 would be zero; the result is then NaN and prints as
  // NA.
  if (n < 2) return kNa;
  const double m = s / static_cast<double>(n);
  for (double x : v)
    if (std::isfinite(x)) ss += (x - m) * (x - m);
  return std::sqrt(ss / static_cast<double>(n - 1));
}

// A string is returned without its quotes, another value as its JSON text, so a count of 4 gives
// "4". The test with contains must come first: on a constant object, the library's operator[] with
// an absent key is undefined behaviour.
std::string json_text(const nlohmann::json& j, const char* key) {
  if (!j.contains(key) || j[key].is_null()) return "NA";
  if (j[key].is_string()) return j[key].get<std::string>();
  return j[key].dump();
}

// The verdict: the record's, else the last pass's figures at the default
// tolerance.
struct RunVerdict {
  // Has three states: true, false, and empty when neither the record nor the last fit row allows a
  // judgement. Callers test for a value before reading it.
  std::optional<bool> converged;
  double tolerance = kDefaultTolerance;
  std::string text;
  std::string rule;
};

// The rule of runs whose record has no verdict of its own, at its tolerance then.
constexpr double kChangeRuleTolerance = 1e-3;

// Decides whether the run converged and words the result. A boolean "converged" in the record
// wins; failing that, the rule is applied to the last fit row if its change is finite. The
// tolerance is chosen first, because that fallback needs it.
RunVerdict verdict_of(const Results& r) {
  RunVerdict v;
  // The presence of the still_moving list tells which rule the run was judged by, and so which
  // rule text is printed and which tolerance holds when the record names none.
  const bool judged =
      r.record && r.record->contains("still_moving") && (*r.record)["still_moving"].is_array();
  v.rule = judged
               ? "the rule: over the last " + std::to_string(kVerdictWindow) +
                     " passes, projected to the end of the passes, the positions' median change at most T in "
                     "every dimension, the log-likelihood's gain at most T * " +
                     fmt("%g", kLoglikPerVoteFactor) +
                     " per vote, beta's change at most T * beta, the "
                     "weight's at most T"
               : "the rule: |loglik_change| <= T and r_previous >= 1 - T";
  // The default for the change rule is set here and can be replaced just below: a tolerance
  // written in the record takes precedence under either rule.
  if (!judged) v.tolerance = kChangeRuleTolerance;
  if (r.record && r.record->contains("verdict_tolerance") && (*r.record)["verdict_tolerance"].is_number())
    v.tolerance = (*r.record)["verdict_tolerance"].get<double>();
  if (r.record && r.record->contains("converged") && (*r.record)["converged"].is_boolean()) {
    v.converged = (*r.record)["converged"].get<bool>();
  } else if (!r.fit.empty() && std::isfinite(r.fit.back().change)) {
    // Only the two figures the change rule speaks of are filled in. A last row whose change is NA
    // never gets here and leaves the run not judged.
    PassFigures f;
    f.loglik_change = r.fit.back().change;
    f.r_previous = r.fit.back().r_previous;
    v.converged = meets_rule(f, v.tolerance);
  }
  const std::string t = fmt("%g", v.tolerance);
  if (!v.converged) {
    v.text = "not judged (the run has no finished pass)";
  } else if (*v.converged) {
    v.text = "converged (tolerance " + t + ")";
  } else {
    v.text = "not converged (tolerance " + t + ")";
    if (judged) {
      // Joins what the record lists as still moving, passing over entries that are not text. An
      // empty list adds nothing, so the verdict ends after the tolerance.
      std::string moving;
      for (const auto& m : (*r.record)["still_moving"])
        if (m.is_string()) moving += (moving.empty() ? "" : "; ") + m.get<std::string>();
      if (!moving.empty()) v.text += "; still moving: " + moving;
    }
  }
  return v;
}

// The rows of the last pass in the file.
std::vector<LegRow> last_pass(const std::vector<LegRow>& rows) {
  // Finds the highest pass, then copies its rows in file order. The search starts at 0, and no
  // rows in gives no rows out.
  int last = 0;
  for (const LegRow& r : rows) last = std::max(last, r.pass);
  // The copies belong to the caller. Groupings built from the result store pointers to its
  // elements, so it must be held in a variable for as long as they are used.
  std::vector<LegRow> out;
  for (const LegRow& r : rows)
    if (r.pass == last) out.push_back(r);
  return out;
}

// What keeps the files of a run from describing one finished run: a run
// not finished (its results are those of its last whole pass), and files
// that disagree or hold nothing to compare (a summary names them, a
// comparison stops on them).
struct Doubts {
  std::vector<std::string> unfinished, disagree;
};

// Collects problems instead of stopping, so that the summary can list them and the comparison can
// refuse. The order of the checks matters: compare_text reports just the first disagreement, so
// the basic ones (no rows, no positions) come before the mismatched counts.
Doubts doubts_of(const Results& r) {
  Doubts d;
  const std::string where = r.dir.empty() ? std::string(".") : r.dir.string();
  const fs::path legfile = in_dir(r.dir, "legislators.csv");
  const std::vector<LegRow> rows = last_pass(r.rows);
  if (rows.empty()) {
    d.disagree.push_back(legfile.string() + " has no rows: the run has not finished a pass");
  } else if (std::none_of(rows.begin(), rows.end(),
                          [](const LegRow& x) { return std::isfinite(x.dim[0]); })) {
    d.disagree.push_back(legfile.string() + ": no row of pass " + std::to_string(rows.front().pass) +
                         " has a position (dim1 is NA in all " + std::to_string(rows.size()) + " rows)");
  }
  // The 0 for an empty file is a placeholder; the checks that compare with it also require that
  // there are rows, so an empty file is reported once and not again as a wrong pass.
  const int pass = rows.empty() ? 0 : rows.front().pass;
  if (r.has_fit && !rows.empty() && r.fit_last != pass)
    d.disagree.push_back(in_dir(r.dir, "fit.csv").string() + " ends with pass " + std::to_string(r.fit_last) +
                         ", " + legfile.string() + " holds pass " + std::to_string(pass));
  // The checks below need run.json. Without it, the files have been compared with each other as
  // far as possible.
  if (!r.record) return d;
  const nlohmann::json& j = *r.record;
  const std::string recfile = in_dir(r.dir, "run.json").string();
  // Fetches a whole number. A key that is absent or null leaves v at the caller's default without
  // complaint; a value of another kind is noted as a disagreement and also leaves v alone. The
  // result is true only when v was set.
  const auto whole = [&](const nlohmann::json& o, const char* key, int& v) {
    if (!o.contains(key) || o[key].is_null()) return false;
    if (!o[key].is_number_integer()) {
      d.disagree.push_back(recfile + ": \"" + key + "\" is not a whole number (" + o[key].dump() + ")");
      return false;
    }
    v = o[key].get<int>();
    return true;
  };
  // A status that is not "finished" is kept apart from the disagreements, because the files can
  // still describe the last whole pass consistently.
  if (!j.contains("status") || !j["status"].is_string()) {
    d.disagree.push_back(recfile + ": no \"status\" (a text): not a record of a run");
  } else if (j["status"].get<std::string>() != "finished") {
    d.unfinished.push_back(
        "the run in " + where + " is not finished (" + recfile + ": status \"" +
        j["status"].get<std::string>() + "\")" +
        (rows.empty() ? std::string()
                      : ": its results are those of pass " + std::to_string(pass) + ", the last whole one"));
  }
  // With no first_pass in the control, numbering is taken to start at 1.
  int run = 0, first = 1, dims = 0;
  // Stands in for a control block that is missing or not an object, so that its keys simply count
  // as absent.
  const nlohmann::json none = nlohmann::json::object();
  const nlohmann::json& control = j.contains("control") && j["control"].is_object() ? j["control"] : none;
  whole(control, "first_pass", first);
  // The passes are consecutive, so the last one is first + run - 1: a run that started at pass 3
  // and ran 4 passes ends with pass 6. whole() is called first in the condition so that a
  // malformed value is noted even when there are no rows.
  if (whole(j, "passes_run", run) && !rows.empty() && first + run - 1 != pass)
    d.disagree.push_back(recfile + " says " + std::to_string(run) + " pass(es) run (the last pass " +
                         std::to_string(first + run - 1) + "), " + legfile.string() + " holds pass " +
                         std::to_string(pass));
  // Tested only when nothing else disagrees, because the dimensions were inferred from finite
  // positions. A two-dimensional run with NA in every position reads as one dimension, and this
  // would blame the same fault a second time.
  if (whole(control, "dimensions", dims) && !rows.empty() && dims != r.dims && d.disagree.empty())
    d.disagree.push_back(recfile + " says " + std::to_string(dims) + " dimension(s), " + legfile.string() +
                         " has " + std::to_string(r.dims));
  return d;
}

// The doubts as "the files of DIR disagree: ..." lines.
std::vector<std::string> doubt_lines(const Results& r, const Doubts& d) {
  // Words the doubts for the reader, unfinished runs first. compare_text also calls this with a
  // Doubts holding a single disagreement, to get that one line.
  std::vector<std::string> out;
  for (const std::string& u : d.unfinished) out.push_back(u);
  for (const std::string& w : d.disagree)
    out.push_back("the files of the run in " + (r.dir.empty() ? std::string(".") : r.dir.string()) +
                  " do not describe one finished run: " + w);
  return out;
}

// Falls back to the id where the row has no name, for example "id 42" followed by the party and
// the congress in brackets.
std::string member_text(const LegRow& r) {
  return (r.name.empty() ? "id " + std::to_string(r.id) : r.name) + " (" + r.party_name + ", congress " +
         std::to_string(r.congress) + ")";
}

// The distance between the two largest parties' medians per congress, with
// its bootstrap interval, and its change from the first congress to the
// last (bootstrap_parties.csv); empty without the file. The file's medians
// must be those of these results.
std::string polarization_text(const fs::path& dir, const std::vector<LegRow>& rows, int dims) {
  // The file is optional. Once it is there, its medians are checked against the rows passed in, so
  // intervals from another estimation are not printed beside these positions.
  const std::optional<BootstrapParties> b = read_bootstrap_parties_in(dir.empty() ? fs::path(".") : dir);
  if (!b) return {};
  // The positions behind each party median, one list per dimension. The array has two slots, so
  // dims must not exceed 2.
  std::map<std::pair<int, int>, std::array<std::vector<double>, 2>> by;  // (congress, party)
  std::map<int, std::string> names;
  for (const LegRow& r : rows) {
    // emplace keeps the first entry, so a party is shown under the name in its earliest row.
    names.emplace(r.party, r.party_name);
    for (int d = 0; d < dims; ++d)
      by[{r.congress, r.party}].at(static_cast<std::size_t>(d)).push_back(r.dim[d]);
  }
  for (const PartyInterval& p : b->rows) {
    // A prefix test: only the median rows can be recomputed from the positions here. Distances and
    // changes are taken from the file as they stand.
    if (p.statistic.rfind("median_dim", 0) != 0) continue;
    // The ten characters of "median_dim" are skipped, so "median_dim2" gives 2 and the index 1.
    // Without digits atoi returns 0, the index becomes -1, and the range test below rejects it.
    const int d = std::atoi(p.statistic.c_str() + 10) - 1;
    const auto it = by.find({p.congress, std::atoi(p.party.c_str())});
    if (it == by.end() || d < 0 || d >= dims)
      fail(b->file + ", line " + std::to_string(p.line) + ": " + p.statistic + " of party " + p.party +
           " in congress " + std::to_string(p.congress) +
           ": not in these results (the file is of other results: merge the bootstrap again)");
    // The median is computed afresh from the rows and handed over with the file's own row for
    // comparison.
    b->check(p, median(it->second.at(static_cast<std::size_t>(d))), "legislators.csv");
  }
  const auto [first, second] = b->pair();
  std::string s = "\nPolarization: the distance between the medians of ";
  if (first == 0)
    return s + "the two largest parties: none in bootstrap_parties.csv (no congress has both)\n";
  const auto name = [&](int code) {
    const auto it = names.find(code);
    return it != names.end() && !it->second.empty() ? it->second : party_label(code);
  };
  // Rows about two parties carry both codes in the party column, joined by a slash, such as
  // 100/200. The same text is the key for the distance and the change rows.
  const std::string pair = std::to_string(first) + "/" + std::to_string(second);
  s += name(first) + " and " + name(second) + " (bootstrap_parties.csv: " + std::to_string(b->replicates) +
       " replicates, 95 % " + std::string(interval_kind_name(kDefaultInterval)) + " interval)\n";
  const auto interval = [](const PartyInterval& p) {
    std::string t = "[";
    t += fmt("%.3f", p.lo);
    t += ", ";
    t += fmt("%.3f", p.hi);
    t += "]";
    return t;
  };
  std::vector<std::vector<std::string>> t{{"congress"}};
  for (int d = 1; d <= dims; ++d) {
    t[0].push_back("dim" + std::to_string(d) + " distance");
    t[0].push_back("95 % interval");
  }
  // The congresses shown are those with a distance in the first dimension, in the file's order.
  // The second dimension is looked up for each of them and prints NA where it has no row.
  std::vector<int> congresses;
  for (const PartyInterval& p : b->rows)
    if (p.statistic == "distance_dim1" && p.party == pair) congresses.push_back(p.congress);
  for (const int c : congresses) {
    std::vector<std::string> row{std::to_string(c)};
    for (int d = 1; d <= dims; ++d) {
      const PartyInterval* p = b->find(c, pair, "distance_dim" + std::to_string(d));
      row.push_back(p ? fmt("%.3f", p->estimate) : "NA");
      row.push_back(p ? interval(*p) : "NA");
    }
    t.push_back(std::move(row));
  }
  s += aligned(t);
  for (int d = 1; d <= dims; ++d) {
    // Change rows belong to no single congress and are looked up under congress 0. At least two
    // congresses are required, which also ensures that front() and back() have something to
    // return.
    const PartyInterval* p = b->find(0, pair, "change_dim" + std::to_string(d));
    if (!p || congresses.size() < 2) continue;
    s += "  change from congress " + std::to_string(congresses.front()) + " to " +
         std::to_string(congresses.back()) + ", dimension " + std::to_string(d) + ": " +
         fmt("%+.3f", p->estimate) + " " + interval(*p) + "\n";
  }
  return s;
}

// The rows of one chamber (or, chamber "", of the whole congress) by
// congress and party, with the chamber's two largest parties.
struct ChamberGroups {
  std::string chamber;
  // The two parties with the most rows of the chamber over the run (ties:
  // the smaller code); 0 when it has fewer than two.
  int first = 0, second = 0;
  // Points into the vector given to chamber_groups. This map and the next are filled together, so
  // a congress found in one is also in the other.
  std::map<int, std::map<int, std::vector<const LegRow*>>> by;  // congress -> party -> rows
  std::map<int, std::vector<const LegRow*>> all;                // congress -> rows
};

// Sorts the rows of one chamber into the two maps and counts rows per party over the whole run.
// The two largest parties are therefore the same in each congress, which keeps the distances
// comparable over time.
ChamberGroups chamber_groups(const std::vector<LegRow>& rows, const std::string& chamber) {
  ChamberGroups g;
  g.chamber = chamber;
  std::map<int, std::size_t> size;
  for (const LegRow& r : rows) {
    // A member of both chambers in one congress counts in each.
    if (!chamber.empty() && !serves_in(r.chamber, chamber)) continue;
    g.by[r.congress][r.party].push_back(&r);
    g.all[r.congress].push_back(&r);
    ++size[r.party];
  }
  std::vector<std::pair<std::size_t, int>> order;
  order.reserve(size.size());
  // The map yields the codes in ascending order and the sort is stable, so equal counts stay
  // ordered by code. With 40 rows for party 100, 55 for 200 and 40 for 328, the pair is 200 and
  // 100.
  for (const auto& [p, n] : size) order.emplace_back(n, p);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  if (order.size() >= 2) g.first = order[0].second, g.second = order[1].second;
  return g;
}

// d counts from 0. Missing positions are kept as NaN, so the list is as long as the group, and it
// is left to the statistics to deal with them.
std::vector<double> dims_of(const std::vector<const LegRow*>& members, int d) {
  std::vector<double> v;
  v.reserve(members.size());
  for (const LegRow* r : members) v.push_back(r->dim[d]);
  return v;
}

// |median(first) - median(second)| of dimension d + 1 in `congress`; NaN
// when either party has no position there.
double party_distance(const ChamberGroups& g, int congress, int d) {
  const auto c = g.by.find(congress);
  // The pair is fixed for the run, so a congress can lack one of the two parties. If the pair is
  // 100 and 200 and a congress has only 200 and 328, the distance is NaN and no other pair is put
  // in its place.
  if (g.first == 0 || c == g.by.end()) return kNa;
  const auto a = c->second.find(g.first), b = c->second.find(g.second);
  if (a == c->second.end() || b == c->second.end()) return kNa;
  return std::fabs(median(dims_of(a->second, d)) - median(dims_of(b->second, d)));
}

// The party's name as the rows give it.
std::string party_name_in(const ChamberGroups& g, int party) {
  // Searches from the earliest congress and takes the first row of the party. front() is valid
  // because a party's list is created by the insertion of its first row.
  for (const auto& [c, parties] : g.by)
    if (const auto it = parties.find(party); it != parties.end()) return it->second.front()->party_name;
  return party_label(party);
}

// The per-chamber tables of a run of more than one chamber: the members,
// party medians and spread per chamber and congress, and the distance
// between the medians of each chamber's two largest parties.
std::string chambers_text(const Results& res, const std::vector<LegRow>& rows) {
  std::string s =
      "\nPer chamber and congress: members, party medians and spread (standard deviation); a member of both "
      "chambers\n  in one congress counts in each\n";
  std::vector<ChamberGroups> groups;
  groups.reserve(res.chambers.size());
  for (const std::string& ch : res.chambers) groups.push_back(chamber_groups(rows, ch));
  // Congresses are collected from the rows of both chambers together, in ascending order, so one
  // that only a single chamber has still gets its block.
  std::set<int> congresses;
  for (const LegRow& r : rows) congresses.insert(r.congress);
  std::vector<std::vector<std::string>> t{{"congress", "chamber", "party", "members"}};
  for (int d = 1; d <= res.dims; ++d) {
    t[0].push_back("dim" + std::to_string(d) + " median");
    t[0].push_back("dim" + std::to_string(d) + " sd");
  }
  // Shared by the "all" rows and the party rows. The cells must follow the order of the header:
  // members, then the median and the spread for each dimension.
  const auto add = [&](std::vector<std::vector<std::string>>& tab, std::vector<std::string> row,
                       const std::vector<const LegRow*>& members) {
    row.push_back(std::to_string(members.size()));
    for (int d = 0; d < res.dims; ++d) {
      const std::vector<double> v = dims_of(members, d);
      row.push_back(fmt("%.3f", median(v)));
      row.push_back(fmt("%.3f", sd(v)));
    }
    tab.push_back(std::move(row));
  };
  for (const int c : congresses) {
    // The congress number is printed once, on the first row written for it. A chamber without rows
    // is skipped without clearing the flag, so the number then appears with the next chamber.
    bool first_row = true;
    for (const ChamberGroups& g : groups) {
      const auto it = g.all.find(c);
      if (it == g.all.end()) continue;
      add(t, {first_row ? std::to_string(c) : "", g.chamber, "all"}, it->second);
      first_row = false;
      // at() finds its entry here, because chamber_groups adds each row to both maps and the
      // congress was just found in the other one.
      for (const auto& [p, members] : g.by.at(c)) add(t, {"", "", members.front()->party_name}, members);
    }
  }
  // Three text columns are aligned left: the congress, the chamber and the party. The counts and
  // figures after them are aligned right.
  s += aligned(t, 3);
  s += "\nThe distance between the medians of the two largest parties, per chamber and congress\n";
  std::string pairs;
  for (const ChamberGroups& g : groups) {
    pairs += pairs.empty() ? "  " : "; ";
    pairs += g.chamber + ": ";
    pairs += g.first == 0 ? std::string("fewer than two parties")
                          : party_name_in(g, g.first) + " and " + party_name_in(g, g.second);
  }
  s += pairs + "\n";
  std::vector<std::vector<std::string>> dt{{"congress", "chamber"}};
  for (int d = 1; d <= res.dims; ++d) dt[0].push_back("dim" + std::to_string(d) + " distance");
  for (const int c : congresses) {
    bool first_row = true;
    // The same congresses and the same skipping as in the table above, so both tables show the
    // same pairs of congress and chamber.
    for (const ChamberGroups& g : groups) {
      if (g.all.find(c) == g.all.end()) continue;
      std::vector<std::string> row{first_row ? std::to_string(c) : "", g.chamber};
      first_row = false;
      for (int d = 0; d < res.dims; ++d) row.push_back(fmt("%.3f", party_distance(g, c, d)));
      dt.push_back(std::move(row));
    }
  }
  s += aligned(dt, 2);
  return s;
}

}  // namespace

// A description cut to `width` display columns at a character boundary,
// "..." marking the cut.
std::string cut_text(const std::string& text, std::size_t width) {
  // Text that fits is returned unchanged. The width has to be at least 3, since three columns are
  // set aside for the dots and the subtraction below is unsigned.
  if (display_width(text) <= width) return text;
  std::size_t end = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if ((static_cast<unsigned char>(text[k]) & 0xC0u) == 0x80u) continue;  // inside a character
    // Measures what lies before the character at k; end remembers the last start that still fits.
    // For 100 ASCII letters and a width of 90, end stops at 87, and with the dots the result is 90
    // columns wide.
    if (display_width(std::string_view(text).substr(0, k)) > width - 3) break;
    end = k;
  }
  std::string out = text.substr(0, end);
  out += "...";
  return out;
}

// The estimated roll calls the model classifies worst (the smallest share of
// their votes classified correctly; ties in the order of rollcalls.csv),
// with what the import says of them where rollcalls.csv has it; nothing
// without rollcalls.csv.
std::string worst_rollcalls_text(const fs::path& dir) {
  std::error_code ec;
  const fs::path file = in_dir(dir, "rollcalls.csv");
  if (!fs::exists(file, ec)) return {};
  const ResultTable t = ResultTable::read(file, "rollcalls.csv");
  const Col ce = t.optional("estimated"), cv = t.optional("votes"), cc = t.optional("correct");
  // All three columns are needed to pick and rank the roll calls; a file that lacks one gives no
  // section.
  if (!ce || !cv || !cc) return {};
  const Col ccong = t.column("congress"), crc = t.column("rollcall");
  std::vector<Col> about;
  about.reserve(RollcallDescriptions::kColumns.size());
  for (const char* k : RollcallDescriptions::kColumns) about.push_back(t.optional(k));
  struct Worst {
    std::size_t row;
    double share;
  };
  std::vector<Worst> list;
  for (std::size_t r = 0; r < t.size(); ++r) {
    const double votes = t.number(r, cv);
    // The negated test also rejects votes that are NaN, which votes <= 0 would let through, and it
    // keeps the division below from dividing by zero.
    if (t.number(r, ce) != 1 || !(votes > 0)) continue;
    // With 45 of 60 votes classified correctly, the share is 0.75. The row index is stored so that
    // the other cells can be read after the sort.
    list.push_back({r, t.number(r, cc) / votes});
  }
  if (list.empty()) return {};
  std::stable_sort(list.begin(), list.end(),
                   [](const Worst& a, const Worst& b) { return a.share < b.share; });
  if (list.size() > kListed) list.resize(kListed);
  std::vector<std::vector<std::string>> tab{{"congress", "rollcall", "correct", "votes", "share"}};
  // Runs parallel to tab, starting with a header cell: entry k describes line k of the table.
  std::vector<std::string> said{"description"};
  bool described = false;
  for (const Worst& w : list) {
    tab.push_back(
        {t.raw(w.row, ccong), t.raw(w.row, crc), t.raw(w.row, cc), t.raw(w.row, cv), fmt("%.4f", w.share)});
    std::string d;
    for (const Col c : about) {
      const std::string text = t.text(w.row, c);
      if (text.empty()) continue;
      if (!d.empty()) d += "; ";
      d += text;
    }
    // A line break inside a description would split its row in the output.
    for (char& ch : d)
      if (ch == '\n' || ch == '\r') ch = ' ';
    described = described || !d.empty();
    said.push_back(cut_text(d, 90));
  }
  std::string s =
      "\nThe roll calls the model classifies worst (smallest share of votes classified correctly)\n";
  // The descriptions are left out of the padded table because aligned() would push them to the
  // right. They are appended to the finished lines instead, so the figures keep their columns.
  const std::string table = aligned(tab, 0);
  std::size_t k = 0, at = 0;
  while (at < table.size()) {
    // A newline is always found, since the table ends with one; k moves along with the lines and
    // stays within said.
    const std::size_t nl = table.find('\n', at);
    s += table.substr(at, nl - at);
    if (described && !said[k].empty()) {
      s += "  ";
      s += said[k];
    }
    s += '\n';
    at = nl + 1;
    ++k;
  }
  // Shown when none of the listed roll calls has a description; in that case the header word was
  // left out above too.
  if (!described) s += "  (no descriptions: kestal import --rollcalls TABLE gives them)\n";
  return s;
}

// The bound: results::at_bound (results/rules.hpp), legislators.csv's
// at_bound column with --columns extended.
// The grid a degree-0 position in one dimension is tested against.
constexpr double kGrid = 0.001;

// What the estimation did to the rows: the members estimated at a lower
// degree than the run asked for (paths.csv's degree against the control's,
// else the highest in the file), the positions at the bound and, in a
// degree-0 one-dimensional run, the share of positions on multiples of
// 0.001.
std::string constraints_text(const Results& res, const std::vector<LegRow>& rows) {
  // Builds the section in three steps: degrees below the one asked for, positions at the bound,
  // and the check for positions on a grid, which applies to a single kind of run.
  std::string s = "\nDegrees and bounds\n";
  std::error_code ec;
  const fs::path pathfile = in_dir(res.dir, "paths.csv");
  // -1 means that the record does not say. If no degrees are found either, it stays -1, and the
  // grid check at the end is skipped.
  int asked = -1;
  if (res.record && res.record->contains("control")) {
    const nlohmann::json& c = (*res.record)["control"];
    if (c.is_object() && c.contains("degree") && c["degree"].is_number_integer())
      asked = c["degree"].get<int>();
  }
  // id -> the degree shown: legislators.csv's own column (--columns
  // extended), else that of the last pass in paths.csv.
  std::map<int, int> degree_of;
  // The column in legislators.csv comes first because it belongs to the rows being summarized;
  // paths.csv is read only without it.
  if (res.has_degree) {
    for (const LegRow& r : rows)
      if (r.degree >= 0) degree_of[r.id] = r.degree;
  } else if (fs::exists(pathfile, ec)) {
    const ResultTable p = ResultTable::read(pathfile, "paths.csv");
    const Col cid = p.column("id"), cd = p.column("degree"), cp = p.optional("pass");
    int last = 0;
    // A first loop finds the last pass so that the second can ignore degrees from earlier ones.
    // Where paths.csv has no pass column, its rows all count.
    for (std::size_t r = 0; r < p.size(); ++r) last = std::max(last, p.integer_or(r, cp, 0));
    for (std::size_t r = 0; r < p.size(); ++r)
      if (!cp || p.integer(r, cp) == last) degree_of[p.integer(r, cid)] = p.integer(r, cd);
  }
  const bool asked_known = asked >= 0;
  // Without the record, the highest degree found serves as the one asked for, and the text says
  // so. Members can then only be seen to fall short of one another, not of the run's setting.
  if (!asked_known)
    for (const auto& [id, d] : degree_of) asked = std::max(asked, d);
  if (degree_of.empty()) {
    s += "  (no paths.csv: the degrees the members were estimated at are not known)\n";
  } else {
    const std::string said = "degree asked " + std::to_string(asked) +
                             (asked_known ? std::string() : std::string(" (the highest in paths.csv)"));
    // Members and rows are counted separately. A member estimated at degree 1 where 2 was asked,
    // with rows in six congresses, adds one to the members and six to the rows.
    std::map<int, std::pair<int, int>> lower;  // degree -> members, rows
    int members = 0, nrows = 0;
    for (const auto& [id, d] : degree_of)
      if (d < asked) ++lower[d].first, ++members;
    for (const LegRow& r : rows) {
      // A row whose id has no known degree is not counted as lower, though it is still part of the
      // total it is set against.
      const auto it = degree_of.find(r.id);
      if (it != degree_of.end() && it->second < asked) ++lower[it->second].second, ++nrows;
    }
    if (members == 0) {
      s += "  " + said + ": every member estimated at it\n";
    } else {
      s += "  " + said + ": " + std::to_string(members) + " of " + std::to_string(degree_of.size()) +
           " members (" + std::to_string(nrows) + " of " + std::to_string(rows.size()) +
           " rows) estimated at a lower degree\n";
      std::vector<std::vector<std::string>> t{{"degree", "members", "rows"}};
      for (const auto& [d, n] : lower)
        t.push_back({std::to_string(d), std::to_string(n.first), std::to_string(n.second)});
      s += aligned(t, 0, "    ");
      s += "  the rule: a path of degree m (1-3) needs at least m + 4 congresses served in the range; a "
           "member\n"
           "  of fewer gets the highest degree his congresses allow (fewer than five: a constant position)\n";
    }
  }

  std::vector<const LegRow*> out;
  // In a run of one dimension the second argument is NaN; radius below gets the same pair, so the
  // test and the order rest on the same positions.
  for (const LegRow& r : rows)
    if (results::at_bound(r.dim[0], r.dim[1])) out.push_back(&r);
  // The farthest first (ties: as in the file).
  const auto radius = [](const LegRow* r) { return results::radius(r->dim[0], r->dim[1]); };
  std::stable_sort(out.begin(), out.end(),
                   [&](const LegRow* a, const LegRow* b) { return radius(a) > radius(b); });
  const std::string how = res.dims == 2 ? "radius" : "|dim1|";
  if (out.empty()) {
    s += "  no position at the bound (" + how + " >= " + fmt("%g", results::kBoundRadius) + ")\n";
  } else {
    // One member can be at the bound in several congresses, so distinct ids are counted beside the
    // rows.
    std::set<int> ids;
    for (const LegRow* r : out) ids.insert(r->id);
    std::string w = "  " + std::to_string(out.size()) + " row(s) of " + std::to_string(ids.size()) +
                    " member(s) at or beyond the bound (" + how + " >= " + fmt("%g", results::kBoundRadius) +
                    "): ";
    for (std::size_t k = 0; k < out.size() && k < kListed; ++k) {
      w += (k ? "; " : "") + member_text(*out[k]) + " " + fmt("%.3f", out[k]->dim[0]);
      if (res.dims == 2) w += " " + fmt("%.3f", out[k]->dim[1]);
    }
    if (out.size() > kListed) w += "; ...";
    s += w + "\n";
    s += "  such a position is at the model's bound, the unit circle: read it as at least this far out\n";
  }

  if (res.dims == 1 && asked == 0) {
    // Positions that are missing are left out of both counts. If none remain, the share is printed
    // as NA, which avoids a division by zero.
    std::size_t on = 0, n = 0;
    for (const LegRow& r : rows) {
      if (!std::isfinite(r.dim[0])) continue;
      ++n;
      // Finds the nearest multiple and measures the gap. 0.123 rounds to k = 123 with almost no
      // gap and counts; 0.1234 also rounds to 123 but lies 0.0004 away and does not.
      const double k = std::round(r.dim[0] / kGrid);
      // Within the single-precision rounding of the printed value.
      if (std::fabs(r.dim[0] - k * kGrid) < 2e-6) ++on;
    }
    s += "  degree 0 in one dimension: " + std::to_string(on) + " of " + std::to_string(n) + " positions (" +
         fmt("%.0f", n ? 100.0 * static_cast<double>(on) / static_cast<double>(n) : kNa) +
         " %) lie on multiples of 0.001;\n"
         "  a position moves from its start in trial steps of 0.01 along the gradient, so read differences\n"
         "  of a few thousandths with care\n";
  }
  return s;
}

namespace {

// The per-congress table of a run of more than one chamber: for each
// congress the rows of each chamber (a member of both counts in each) and
// then those of the whole congress (chamber NA), each block its parties and
// then "all"; the "all" rows carry the distance between the medians of the
// block's two largest parties.
std::string chambers_csv(const Results& res, const std::vector<LegRow>& rows) {
  // One group per chamber and then one for the whole congress, made with an empty chamber name.
  // This order is the order of the blocks in the output.
  std::vector<ChamberGroups> groups;
  groups.reserve(res.chambers.size() + 1);
  for (const std::string& ch : res.chambers) groups.push_back(chamber_groups(rows, ch));
  groups.push_back(chamber_groups(rows, ""));
  std::string s =
      "congress,chamber,party,party_name,members,dim1_median,dim1_sd,dim2_median,dim2_sd,dim1_distance,"
      "dim2_distance\n";
  // Taken from the rows of the whole congress, so the last group has an entry for each congress
  // listed.
  std::set<int> congresses;
  for (const LegRow& r : rows) congresses.insert(r.congress);
  for (const int c : congresses) {
    for (const ChamberGroups& g : groups) {
      const auto it = g.all.find(c);
      if (it == g.all.end()) continue;
      const std::string chamber = g.chamber.empty() ? std::string("NA") : csv_text(g.chamber);
      // Writes one line in the order of the header. Both dimensions are written whatever the run
      // has, which keeps the number of columns fixed for programs that read the table.
      const auto add = [&](const std::string& party, const std::string& name,
                           const std::vector<const LegRow*>& m, bool all) {
        s.append(std::to_string(c)).append(",").append(chamber).append(",").append(party).append(",");
        s.append(csv_text(name)).append(",").append(std::to_string(m.size()));
        for (int d = 0; d < 2; ++d) {
          const std::vector<double> v = dims_of(m, d);
          s.append(",").append(csv_double(median(v))).append(",").append(csv_double(sd(v)));
        }
        // The distance belongs to a block, not to a party, so party rows carry NaN there. The pair
        // is the block's own: the whole congress may have two other largest parties than a
        // chamber.
        for (int d = 0; d < 2; ++d) s.append(",").append(csv_double(all ? party_distance(g, c, d) : kNa));
        s += "\n";
      };
      for (const auto& [p, m] : g.by.at(c)) add(std::to_string(p), m.front()->party_name, m, false);
      add("NA", "all", it->second, true);
    }
  }
  return s;
}

}  // namespace

// Assembles the report section by section. It keeps going when the files disagree and names the
// problems among the warnings at the end, so a damaged or unfinished run can still be looked at.
std::string summary_text(const fs::path& dir) {
  const Results res = read_results(dir);
  // Held for the whole function, because the tables below keep pointers into it.
  const std::vector<LegRow> rows = last_pass(res.rows);
  const RunVerdict verdict = verdict_of(res);
  std::string s;
  s += "Run in " + (dir.empty() ? std::string(".") : dir.string()) + "\n";
  if (res.record) {
    const nlohmann::json& j = *res.record;
    s += "  " + json_text(j, "program") + " " + json_text(j, "version") + ", started " +
         json_text(j, "started") + ", ended " + json_text(j, "ended") + ", status " + json_text(j, "status") +
         ", " + json_text(j, "passes_run") + " pass(es) run\n";
  } else {
    s += "  (no run.json: the run's record is not known)\n";
  }
  s += "  " + std::to_string(res.dims) + " dimension(s), " + std::to_string(rows.size()) +
       " legislator-congress rows in the last pass\n";

  s += "\nFit after the legislators, per pass\n";
  std::vector<std::vector<std::string>> t{
      {"pass", "loglik", "correct", "apre", "gmp", "beta", "weight2", "loglik_change", "r_previous"}};
  for (const FitPass& f : res.fit) {
    t.push_back({std::to_string(f.pass), fmt("%.3f", f.loglik), fmt("%.4f", f.proportion),
                 fmt("%.4f", f.apre), fmt("%.4f", f.gmp), fmt("%.4f", f.beta), fmt("%.4f", f.weight2),
                 fmt("%.2e", f.change), fmt("%.6f", f.r_previous)});
  }
  // With no rows to show, the header alone would be an empty table, so a note takes its place.
  if (res.fit.empty()) {
    s += "  (no fit.csv)\n";
  } else {
    s += aligned(t);
  }
  s += "  Convergence: " + verdict.text + "; " + verdict.rule + "\n";

  s += "\nPer congress: members, party medians and spread (standard deviation)\n";
  std::map<int, std::vector<const LegRow*>> by_congress;
  for (const LegRow& r : rows) by_congress[r.congress].push_back(&r);
  std::vector<std::vector<std::string>> pc{{"congress", "party", "members"}};
  for (int d = 1; d <= res.dims; ++d) {
    pc[0].push_back("dim" + std::to_string(d) + " median");
    pc[0].push_back("dim" + std::to_string(d) + " sd");
  }
  for (const auto& [c, list] : by_congress) {
    const int congress = c;  // a structured binding is not captured by the lambda
    std::map<int, std::vector<const LegRow*>> by_party;
    // Parties come out by ascending code, and a group always has at least one row, which is what
    // lets front() below supply the party's name.
    for (const LegRow* r : list) by_party[r->party].push_back(r);
    const auto add = [&](const std::string& label, const std::vector<const LegRow*>& members, bool first) {
      std::vector<std::string> row{first ? std::to_string(congress) : "", label,
                                   std::to_string(members.size())};
      for (int d = 0; d < res.dims; ++d) {
        std::vector<double> v;
        v.reserve(members.size());
        for (const LegRow* r : members) v.push_back(r->dim[d]);
        row.push_back(fmt("%.3f", median(v)));
        row.push_back(fmt("%.3f", sd(v)));
      }
      pc.push_back(std::move(row));
    };
    // The row for the whole congress comes first and carries the congress number; the party rows
    // under it leave that cell blank.
    add("all", list, true);
    for (const auto& [p, members] : by_party) add(members.front()->party_name, members, false);
  }
  s += aligned(pc, 2);
  if (!res.chambers.empty()) s += chambers_text(res, rows);
  s += polarization_text(dir, rows, res.dims);

  s += "\nThe most extreme members of the last pass\n";
  for (int d = 0; d < res.dims; ++d) {
    // Each member once, at his most extreme row on that side.
    for (int side = 0; side < 2; ++side) {
      // Rows without a position are removed before the sort: NaN compares false with everything
      // and would break the ordering that stable_sort requires.
      std::vector<const LegRow*> sorted;
      for (const LegRow& r : rows)
        if (std::isfinite(r.dim[d])) sorted.push_back(&r);
      std::stable_sort(sorted.begin(), sorted.end(), [&](const LegRow* a, const LegRow* b) {
        return side == 0 ? a->dim[d] < b->dim[d] : a->dim[d] > b->dim[d];
      });
      std::set<int> seen;
      std::vector<std::vector<std::string>> ex;
      for (const LegRow* r : sorted) {
        // The list is sorted from the outside in, so the first row seen for an id is that member's
        // most extreme one. A member at -0.9 and -0.8 in two congresses appears once among the
        // lowest, at -0.9.
        if (!seen.insert(r->id).second) continue;
        ex.push_back({member_text(*r), fmt("%.3f", r->dim[d]),
                      std::isfinite(r->se[d]) ? "se " + fmt("%.3f", r->se[d]) : std::string()});
        // Counts members kept, not rows read, so one person's repeated rows do not use up the
        // places.
        if (ex.size() == kExtremes) break;
      }
      s += "  dimension " + std::to_string(d + 1) + (side == 0 ? ", lowest:\n" : ", highest:\n");
      s += aligned(ex, 1, "    ");
    }
  }
  s += worst_rollcalls_text(dir);
  s += constraints_text(res, rows);

  s += "\nWarnings\n";
  std::vector<std::string> warnings;
  // Speaks only of a verdict that is known and negative; a run that could not be judged gets no
  // advice to continue.
  if (verdict.converged && !*verdict.converged)
    warnings.push_back("the run did not converge at tolerance " + fmt("%g", verdict.tolerance) +
                       ": run to the verdict (kestal run --converge=" + fmt("%g", verdict.tolerance) +
                       " --accelerate, with a larger npass2)");
  // Adds one warning for a whole group of rows: the count, the first few members with their
  // detail, and an ellipsis if there are more. An empty group adds no line.
  const auto listed = [&](const std::vector<const LegRow*>& list, const std::string& what,
                          const std::function<std::string(const LegRow&)>& detail) {
    if (list.empty()) return;
    std::string w = std::to_string(list.size()) + " legislator-congress row(s) " + what + ": ";
    for (std::size_t k = 0; k < list.size() && k < kListed; ++k)
      w += (k ? "; " : "") + member_text(*list[k]) + " " + detail(*list[k]);
    if (list.size() > kListed) w += "; ...";
    warnings.push_back(w);
  };
  std::vector<const LegRow*> few, wide;
  for (const LegRow& r : rows) {
    // The lower limit leaves out the fallback of -1, so a file without vote counts does not have
    // its rows reported. 24 votes are named, 25 are not.
    if (r.votes >= 0 && r.votes < kFewVotes) few.push_back(&r);
    // A standard error that is missing compares false, so in a run of one dimension the first
    // alone decides.
    if (r.se[0] > kLargeSe || r.se[1] > kLargeSe) wide.push_back(&r);
  }
  listed(few, "with fewer than " + std::to_string(kFewVotes) + " votes",
         [](const LegRow& r) { return std::to_string(r.votes) + " votes"; });
  listed(wide, "with a standard error above " + fmt("%g", kLargeSe), [](const LegRow& r) {
    return "se " + fmt("%.3f", std::isfinite(r.se[1]) ? std::max(r.se[0], r.se[1]) : r.se[0]);
  });
  for (const std::string& w : doubt_lines(res, doubts_of(res))) warnings.push_back(w);
  if (warnings.empty()) warnings.push_back("none");
  for (const std::string& w : warnings) s += "  " + w + "\n";
  return s;
}

// Gives the per-congress table for other programs. The doubts go through warn() and not into the
// text, so the result holds nothing but the table.
std::string summary_csv(const fs::path& dir) {
  const Results res = read_results(dir);
  for (const std::string& w : doubt_lines(res, doubts_of(res))) warn(w);
  const std::vector<LegRow> rows = last_pass(res.rows);
  // Runs of more than one chamber get another layout, with a chamber column and the distances, so
  // a reader of the table has to go by the header.
  if (!res.chambers.empty()) return chambers_csv(res, rows);
  std::string s = "congress,party,party_name,members,dim1_median,dim1_sd,dim2_median,dim2_sd\n";
  std::map<int, std::vector<const LegRow*>> by_congress;
  for (const LegRow& r : rows) by_congress[r.congress].push_back(&r);
  for (const auto& [c, list] : by_congress) {
    const int congress = c;  // a structured binding is not captured by the lambda
    std::map<int, std::vector<const LegRow*>> by_party;
    for (const LegRow* r : list) by_party[r->party].push_back(r);
    // The columns for both dimensions are always written, in the order of the header; in a run of
    // one dimension the values of the second are missing.
    const auto add = [&](const std::string& party, const std::string& name,
                         const std::vector<const LegRow*>& m) {
      s += std::to_string(congress) + "," + party + "," + csv_text(name) + "," + std::to_string(m.size());
      for (int d = 0; d < 2; ++d) {
        std::vector<double> v;
        v.reserve(m.size());
        for (const LegRow* r : m) v.push_back(r->dim[d]);
        // Appended piece by piece: GCC 12 warns (-Wrestrict, falsely) on the chained +.
        s.append(",").append(csv_double(median(v))).append(",").append(csv_double(sd(v)));
      }
      s += "\n";
    };
    for (const auto& [p, m] : by_party) add(std::to_string(p), m.front()->party_name, m);
    // The whole congress comes after its parties here, the reverse of the text summary, and is
    // marked by NA in the party column.
    add("NA", "all", list);
  }
  return s;
}

namespace {

// The parameters a run estimated: the dimensions times (degree + 1)
// coefficients of every legislator's time path (paths.csv's degree), a
// spread and a midpoint per dimension for every estimated roll call
// (rollcalls.csv), and the weights (beta, and the second dimension's). NA
// without those files or columns.
double parameters(const Results& r) {
  std::error_code ec;
  const fs::path paths = in_dir(r.dir, "paths.csv"), rcs = in_dir(r.dir, "rollcalls.csv");
  if (!fs::exists(paths, ec) || !fs::exists(rcs, ec)) return kNa;
  const ResultTable p = ResultTable::read(paths, "paths.csv"), q = ResultTable::read(rcs, "rollcalls.csv");
  const Col cd = p.optional("degree"), ce = q.optional("estimated");
  if (!cd || !ce) return kNa;
  // Starts with the weights, one per dimension. In two dimensions, one path of degree 1 adds 2 * 2
  // = 4 and three estimated roll calls add 3 * 4 = 12, which makes 18 in total.
  double n = r.dims;
  for (std::size_t k = 0; k < p.size(); ++k) n += r.dims * (p.number(k, cd) + 1);
  for (std::size_t k = 0; k < q.size(); ++k) n += q.number(k, ce) == 1 ? 2 * r.dims : 0;
  return n;
}

// Both runs' log-likelihoods and parameters, their differences, the
// likelihood-ratio statistic and the information criteria, with what they
// are worth for this estimator.
std::string likelihood_comparison(const Results& ra, const Results& rb) {
  // The last fit row of each run. A run without any gets a FitPass of NaN, which shows as NA
  // through the arithmetic below.
  const FitPass fa = ra.fit.empty() ? FitPass{} : ra.fit.back();
  const FitPass fb = rb.fit.empty() ? FitPass{} : rb.fit.back();
  const double ka = parameters(ra), kb = parameters(rb);
  std::vector<std::vector<std::string>> t{{"", "loglik", "parameters", "votes", "AIC", "BIC"}};
  // AIC is 2k - 2L and BIC is k ln(votes) - 2L. With 10 parameters, a log-likelihood of -100 and
  // 1000 votes they are 220 and about 269.078. A missing part makes the criterion NaN and so NA.
  for (const auto& [r, f, k] : {std::tuple{&ra, fa, ka}, std::tuple{&rb, fb, kb}})
    t.push_back({r->dir.string(), fmt("%.3f", f.loglik), fmt("%.0f", k), fmt("%.0f", f.votes),
                 fmt("%.3f", 2 * k - 2 * f.loglik), fmt("%.3f", k * std::log(f.votes) - 2 * f.loglik)});
  std::string s = "\nLikelihood comparison (indicative only)\n" + aligned(t);
  s += "  difference (second - first): log-likelihood " + fmt("%.3f", fb.loglik - fa.loglik) +
       ", parameters " + fmt("%.0f", kb - ka) + "\n";
  // Likelihoods are comparable only over the same votes. A NaN in the second run's count is caught
  // as well, because NaN is unequal to every number.
  if (!std::isfinite(fa.votes) || fa.votes != fb.votes) {
    s += "  the runs' votes differ: their likelihoods are of other data and are not compared\n";
  } else if (std::isfinite(ka) && std::isfinite(kb) && ka != kb) {
    // The statistic is taken as the run with more parameters minus the other, whichever was named
    // first. With 50 and 60 parameters and log-likelihoods of -1000 and -980 it is 40 on 10 more
    // parameters. Equal counts print no statistic.
    const bool b_larger = kb > ka;
    const double lr = 2 * (b_larger ? fb.loglik - fa.loglik : fa.loglik - fb.loglik);
    s += "  likelihood-ratio statistic 2 (L_larger - L_smaller) = " + fmt("%.3f", lr) + " on " +
         fmt("%.0f", std::fabs(kb - ka)) + " more parameters (the " + (b_larger ? "second" : "first") +
         " run)\n";
  }
  s += "  Indicative only: the estimates are joint maximum likelihood with parameters for every legislator\n"
       "  and roll call (incidental parameters), so the statistic does not follow its chi-square\n"
       "  distribution and the criteria's penalties are approximate.\n";
  return s;
}

}  // namespace

// Compares two runs in three parts: the fit of the last pass, the likelihoods, and the correlation
// of positions over the rows they share. Warnings come last, once the figures they depend on are
// known.
std::string compare_text(const fs::path& a, const fs::path& b) {
  const Results ra = read_results(a), rb = read_results(b);
  // Files that disagree make the comparison meaningless: it stops; a run
  // not finished is compared at its last whole pass, with a warning.
  std::vector<std::string> unfinished;
  for (const Results* r : {&ra, &rb}) {
    const Doubts d = doubts_of(*r);
    // Stops at the first disagreement of the first run that has one, before any figure is
    // computed.
    if (!d.disagree.empty())
      fail(doubt_lines(*r, Doubts{{}, {d.disagree.front()}}).front() + ": nothing to compare");
    unfinished.insert(unfinished.end(), d.unfinished.begin(), d.unfinished.end());
  }
  const std::vector<LegRow> la = last_pass(ra.rows), lb = last_pass(rb.rows);
  std::string s;
  std::vector<std::vector<std::string>> t{
      {"", "passes", "rows", "votes", "loglik", "correct", "apre", "gmp", "converged"}};
  for (const Results* r : {&ra, &rb}) {
    const FitPass f = r->fit.empty() ? FitPass{} : r->fit.back();
    const RunVerdict v = verdict_of(*r);
    t.push_back({r->dir.string(), r->fit.empty() ? "NA" : std::to_string(f.pass),
                 std::to_string(last_pass(r->rows).size()), fmt("%.0f", f.votes), fmt("%.3f", f.loglik),
                 fmt("%.4f", f.proportion), fmt("%.4f", f.apre), fmt("%.4f", f.gmp),
                 !v.converged ? "NA" : (*v.converged ? "yes" : "no")});
  }
  s += "Fit of the last pass (after the legislators)\n" + aligned(t);
  s += likelihood_comparison(ra, rb);

  // Indexes the second run by congress and id, so each row of the first is looked up directly. If
  // a key occurs twice, the later row stands. The pointers refer to lb.
  std::map<std::pair<int, int>, const LegRow*> ib;
  for (const LegRow& r : lb) ib[{r.congress, r.id}] = &r;
  // Only dimensions that both runs have can be correlated; a difference in their number is
  // reported below.
  const int dims = std::min(ra.dims, rb.dims);
  std::vector<real> x[2], y[2];
  std::size_t matched = 0;
  for (const LegRow& r : la) {
    const auto it = ib.find({r.congress, r.id});
    if (it == ib.end()) continue;
    ++matched;
    for (int d = 0; d < dims; ++d) {
      // A position missing in either run drops the pair for this dimension, and x and y stay the
      // same length. The row still counts as matched, so a correlation can rest on fewer pairs
      // than the number printed.
      if (!std::isfinite(r.dim[d]) || !std::isfinite(it->second->dim[d])) continue;
      x[d].push_back(static_cast<real>(r.dim[d]));
      y[d].push_back(static_cast<real>(it->second->dim[d]));
    }
  }
  s += "\nPositions over the rows matched by congress and id: " + std::to_string(matched) + " of " +
       std::to_string(la.size()) + " and " + std::to_string(lb.size()) + "\n";
  std::vector<std::string> warnings;
  for (int d = 0; d < dims; ++d) {
    const ext r = correlation(x[d], y[d]);
    s += "  dimension " + std::to_string(d + 1) + ": correlation " + fmt("%.4f", r) + "\n";
    // The advice to reorient is given only when at least half of the smaller run matched, since
    // the sign means little on a small overlap. Comparing twice the matches avoids rounding: 60
    // matches against 100 and 150 rows pass, as 120 >= 100.
    if (std::isfinite(r) && r < 0 && 2 * matched >= std::min(la.size(), lb.size()))
      warnings.push_back("dimension " + std::to_string(d + 1) +
                         " correlates negatively: one run's dimension is the other's reversed (--orient)");
  }
  const std::size_t fewer = std::min(la.size(), lb.size());
  // Either limit is enough: fewer than ten matches, or less than half of the smaller run. 40
  // matches against a smaller run of 100 give 80 < 100 and so a warning.
  if (matched < 10 || 2 * matched < fewer) {
    warnings.push_back("only " + std::to_string(matched) + " rows match by congress and id (" +
                       std::to_string(la.size()) + " and " + std::to_string(lb.size()) +
                       "): the runs may be of different legislatures, and the correlation means little");
  }
  // Inputs: what each run's record and fit say of its data.
  std::vector<std::string> differ;
  if (ra.dims != rb.dims)
    differ.push_back(std::to_string(ra.dims) + " and " + std::to_string(rb.dims) + " dimensions");
  if (!ra.fit.empty() && !rb.fit.empty() && ra.fit.back().votes != rb.fit.back().votes)
    differ.push_back(fmt("%.0f", ra.fit.back().votes) + " and " + fmt("%.0f", rb.fit.back().votes) +
                     " votes");
  if (ra.record && rb.record && (*ra.record).contains("control") && (*rb.record).contains("control")) {
    const auto& ca = (*ra.record)["control"];
    const auto& cb = (*rb.record)["control"];
    // Values are compared as JSON, and only where both records have the key, so a record that does
    // not mention a setting is not reported as different.
    for (const char* k : {"first_congress", "last_congress", "degree"}) {
      if (ca.contains(k) && cb.contains(k) && ca[k] != cb[k])
        differ.push_back(std::string(k) + " " + ca[k].dump() + " and " + cb[k].dump());
    }
  }
  if (!differ.empty()) {
    std::string w = "the inputs differ: ";
    for (std::size_t k = 0; k < differ.size(); ++k) w += (k ? ", " : "") + differ[k];
    warnings.push_back(w);
  }
  // Unfinished runs go in front of the other warnings, because they qualify all the figures above.
  warnings.insert(warnings.begin(), unfinished.begin(), unfinished.end());
  for (const std::string& w : warnings) s += "warning: " + w + "\n";
  return s;
}

}  // namespace kestal
