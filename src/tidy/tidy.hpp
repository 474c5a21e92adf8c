// Tidy CSV results beside the fixed-column files: legislators.csv, paths.csv,
// rollcalls.csv and fit.csv, rewritten at the end of every pass so that they
// always hold the last finished pass (fit.csv: every pass so far).
//
// What the store keeps (positions, log-likelihoods, vote counts, variance
// terms, spreads and midpoints) is read from it when the files are written.
// What it does not keep (the time-path coefficients with their standard
// errors, the per-roll-call counts, the fit of each phase) the driver hands to
// a TidyCollector with one call per item. Path and roll-call rows go to slots
// indexed by legislator and roll call, sized at the start of the pass, so
// that the calls may come from worker threads in any order.
//
// Files: RFC 4180, UTF-8, a header row, LF line ends, `NA` for a missing
// value, single-precision values as "%.9g", double ones as "%.17g". Each
// file is written under a temporary name and renamed over the old one, so a
// crash leaves the previous whole file.
#pragma once

#include <array>
#include <filesystem>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "likelihood/likelihood.hpp"
#include "results/csv_table.hpp"
#include "results/format.hpp"
#include "results/schema.hpp"
#include "store/arrays.hpp"
#include "store/precision.hpp"
#include "store/store.hpp"

namespace kestal {

class Workers;

inline constexpr ext kNotAvailable = std::numeric_limits<ext>::quiet_NaN();

// One row of fit.csv: the fit at the end of a phase of a pass.
struct FitRow {
  int pass = 0;
  std::string phase;  // "weights", "rollcalls", "legislators"
  LoglikFit fit;
  std::array<real, 3> w{};  // w(1..ns+1) at index 0..ns: weights, beta last
  int ns = 0;
  // Proportional reduction of error over the estimated roll calls of the
  // pass, (minority votes - errors) / minority votes; NaN where not defined.
  ext apre = kNotAvailable;
  // The pass's convergence figures, on its `legislators` row only.
  ext loglik_change = kNotAvailable;
  ext r_previous = kNotAvailable;
};

// What DIR/members.csv (written by `kestal import`) says of a member in a
// congress: the whole name, the state's abbreviation, the party's name.
struct MemberInfo {
  std::string name, state_abbrev, party_name;
  std::string chamber;  // empty: unknown (an import of one chamber has no such column)
};

// The members of DIR/members.csv by congress and id; empty without it.
class MemberTable {
 public:
  // Reads `path` when it exists (columns found by name: congress, id, and
  // whichever of name, state_abbrev, party_name it has). A malformed file
  // stops the run (exit status 2) naming the file and the line.
  void load(const std::filesystem::path& path);
  // The member's entry, or nullptr.
  const MemberInfo* find(int congress, int id) const;
  bool empty() const { return members_.empty(); }

 private:
  std::map<std::pair<int, int>, MemberInfo> members_;
};

// DIR/rollcall_info.csv (written by `kestal import --rollcalls`): the
// descriptions of the roll calls, by congress and number. Without the file
// rollcalls.csv has no description columns.
class RollcallDescriptions {
 public:
  // The description columns, in the order rollcalls.csv ends with them.
  static constexpr std::array<const char*, 4> kColumns = {"date", "bill_number", "vote_question",
                                                          "vote_desc"};
  // The chamber of roll call `rollcall` at `position` (1-based) among the
  // rows of `congress` (rollcall_info.csv's chamber column), or "" when
  // unknown.
  std::string_view chamber(int congress, int rollcall, int position) const;
  // Reads `path` when it exists (congress and rollcall required, the
  // description columns it lacks NA). A malformed file stops the run (exit
  // status 2) naming the file and the line.
  void load(const std::filesystem::path& path);
  bool loaded() const { return loaded_; }
  // The four fields of roll call `rollcall` of `congress` ("NA" each where
  // unknown), or nullptr. A file of both chambers (with a chamber column)
  // numbers a congress's House and Senate roll calls alike: there the roll
  // call is the one at `position` (1-based) among the congress's rows, the
  // order of the input files.
  const std::array<std::string, 4>* find(int congress, int rollcall, int position = 0) const;

 private:
  bool loaded_ = false;
  std::map<std::pair<int, int>, std::array<std::string, 4>> rows_;
  // Two chambers (a chamber column): each row by its position in its congress.
  struct Positioned {
    int rollcall = 0;
    std::array<std::string, 4> fields;
    std::string chamber;
  };
  std::map<std::pair<int, int>, Positioned> by_position_;
};

// One row of paths.csv: the time path of a legislator as estimated in a pass.
struct PathRow {
  bool set = false;
  int id = 0;
  int row = 0;    // last row in the range (name, party, state)
  int first = 0;  // first and last congress served in the range
  int last = 0;
  int nserv = 0;   // congresses served in the range
  int degree = 0;  // degree shown
  int votes = 0;   // votes counted
  real gmp = 0;    // geometric mean probability at the degree shown
  // coef[j][d]: coefficient of Legendre order j, dimension d + 1, with its
  // standard error; entries beyond the degree shown or ns are missing.
  std::array<std::array<real, 2>, 4> coef{};
  std::array<std::array<ext, 2>, 4> se{};
};

// One row of rollcalls.csv: the counts of a roll call visited in a pass.
struct RollcallRow {
  bool set = false;
  int congress = 0;
  int jj = 0;  // position in its congress
  int nmiss = 0, nyea = 0, nnay = 0;
  bool estimated = false;
  int correct_start = 0;  // classified correctly at the start values
  int correct = 0;        // after estimation
  int votes = 0;          // votes entering its likelihood
  real gmp = 0;           // geometric mean probability after estimation
};

// The fit and counts of a roll call that was estimated (held by the roll-call
// phase until its tally record is written).
struct RollcallFit {
  bool estimated = false;
  int correct_start = 0;
  int correct = 0;
  int votes = 0;
  real gmp = 0;
};

class TidyCollector {
 public:
  // Starts the rows of a pass: nrctot roll-call slots, nuid legislator slots
  // (previous path and roll-call rows are dropped; fit rows are kept).
  void begin_pass(int pass, int nrctot, int nuid);
  int pass() const { return pass_; }

  // Fit at the end of a phase, with the weights w(1..ns+1). The rows of
  // phase "rollcalls" and "legislators" get their proportional reduction of
  // error from the roll calls added so far in the pass (the console's
  // figure for "rollcalls"); "weights" rows give only the log-likelihood,
  // the votes, the geometric mean probability and the weights.
  void add_fit(std::string_view phase, const LoglikFit& fit, std::span<const real> w);
  // The convergence figures of the pass, onto its last fit row.
  void set_pass_figures(ext loglik_change, ext r_previous);
  // Roll call j (1..nrctot) of the roll-call table: its row (`set` is set
  // here).
  void add_rollcall(int j, const RollcallRow& row);
  // Legislator u (1..nuid of the identity index).
  void add_path(int u, const PathRow& row);

  const std::vector<FitRow>& fits() const { return fits_; }
  const std::vector<RollcallRow>& rollcalls() const { return rollcalls_; }  // index j - 1
  const std::vector<PathRow>& paths() const { return paths_; }              // index u - 1

  // Names, state abbreviations and party names for the rows, when the run's
  // directory has members.csv.
  MemberTable& members() { return members_; }
  const MemberTable& members() const { return members_; }
  // The roll calls' descriptions, when the run's directory has
  // rollcall_info.csv.
  RollcallDescriptions& descriptions() { return descriptions_; }
  const RollcallDescriptions& descriptions() const { return descriptions_; }
  // The columns written (`kestal run --columns`): the extended set adds
  // legislators.csv's degree, at_bound and chamber and the chamber of
  // paths.csv and rollcalls.csv.
  void set_columns(results::ColumnChoice c) { columns_ = c; }
  bool extended() const { return columns_ == results::ColumnChoice::kExtended; }

 private:
  int pass_ = 0;
  results::ColumnChoice columns_ = results::ColumnChoice::kStandard;
  MemberTable members_;
  RollcallDescriptions descriptions_;
  std::vector<FitRow> fits_;
  std::vector<RollcallRow> rollcalls_;
  std::vector<PathRow> paths_;
};

// The fit of a time path as paths.csv shows it.
struct PathFit {
  int degree = 0;  // the degree shown, m
  int votes = 0;   // votes counted
  real gmp = 0;    // geometric mean probability at that degree
};

// A path row for legislator `id` from the store (served congresses of the
// range, his last row) and the estimate: its fit, coef(j, d) for
// j = 1..m+1, and the standard errors se[p - 1] of parameter
// p = (j - 1) ns + d.
PathRow path_row(const Store& s, int id, const PathFit& fit, const Mat1<real>& coef, std::span<const ext> se);

// The four files into `dir`, their rows formed by `workers` (the bytes do not
// depend on the team). Stops the run (exit status 2) when one cannot be
// written; the file of that name is then left as it was.
void write_tidy_csv(const Store& s, const TidyCollector& t, const std::filesystem::path& dir,
                    Workers& workers);

}  // namespace kestal
