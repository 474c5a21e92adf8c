// The tables of the results schema: one line per column.
#include "results/schema.hpp"

#include "results/rules.hpp"

#include <array>
#include <stdexcept>

namespace kestal::results {

namespace {

// Short aliases that keep a column's declaration on one line: this row fills the type slot, the
// next the missing-value slot, the third the set slot.
constexpr Type I = Type::kInteger, R = Type::kReal, D = Type::kDouble, F = Type::kFlag, T = Type::kText;
// NA here is the enumerator Missing::kNa, not the text "NA"; missing_name() makes that text from
// it.
constexpr Missing V = Missing::kNever, NA = Missing::kNa;
constexpr Set S = Set::kStandard, X = Set::kExtended, DESC = Set::kDescribed, CH = Set::kChamber;

// The array's order is the order of the header. The X columns stand last, so the 19 standard names
// are a prefix of the 22 extended ones and standard columns keep their index under either choice.
// The at_bound text spells out kBoundRadius as a literal, so a change of that constant has to be
// repeated here.
constexpr std::array kLegislators{
    Column{"pass", I, V, S, "the pass the row is of (every row: the last finished pass)"},
    Column{"congress", I, V, S, "the congress"},
    Column{"id", I, V, S, "the member's identification number"},
    Column{"name", T, V, S, "the name (members.csv's whole name when it has the member)"},
    Column{"party", I, V, S, "the party code"},
    Column{"party_name", T, NA, S, "the party's name"},
    Column{"state", I, V, S, "the state code"},
    Column{"state_name", T, V, S, "the state's name in the legislator file"},
    Column{"state_abbrev", T, NA, S, "the state's abbreviation (members.csv)"},
    Column{"district", I, V, S, "the district"},
    Column{"time", R, V, S, "the time value of the congress on the path's interval"},
    Column{"dim1", R, NA, S, "the position on dimension 1"},
    Column{"dim2", R, NA, S, "the position on dimension 2 (NA in one dimension)"},
    Column{"se1", D, NA, S, "the outer-product standard error of dim1 (degrees 0 and 1)"},
    Column{"se2", D, NA, S, "the outer-product standard error of dim2"},
    Column{"loglik", R, V, S, "the log-likelihood of the row's votes"},
    Column{"votes", I, V, S, "the votes of the row"},
    Column{"errors", I, V, S, "the votes classified wrongly"},
    Column{"gmp", R, NA, S, "the geometric mean probability of the row's votes"},
    Column{"degree", I, NA, X,
           "the degree of the time path the member was estimated at (lower than asked for a member of few "
           "congresses: degree m needs m + 4 served)"},
    Column{"at_bound", F, NA, X,
           "1 when the position lies at or beyond the model's bound, the unit circle (radius, in one "
           "dimension |dim1|, at least 0.9995); NA without a position"},
    Column{"chamber", T, NA, X, "the chamber of the row (members.csv's chamber column; NA without it)"},
};

// Orders 0 to 3 have columns in both dimensions whatever degree the row shows, so the header's
// width does not depend on the data. Within a dimension the four coefficients come first and then
// their four errors. The coefficients are single precision and the errors double, so the two
// groups are formatted differently.
constexpr std::array kPaths{
    Column{"pass", I, V, S, "the pass the row is of"},
    Column{"id", I, V, S, "the member's identification number"},
    Column{"name", T, V, S, "the name of his last row in the range"},
    Column{"party", I, V, S, "the party code of that row"},
    Column{"party_name", T, NA, S, "the party's name"},
    Column{"state", I, V, S, "the state code"},
    Column{"state_name", T, V, S, "the state's name in the legislator file"},
    Column{"state_abbrev", T, NA, S, "the state's abbreviation (members.csv)"},
    Column{"first_congress", I, V, S, "the first congress served in the range"},
    Column{"last_congress", I, V, S, "the last congress served in the range"},
    Column{"congresses", I, V, S, "the congresses served in the range"},
    Column{"degree", I, V, S, "the degree of the path shown"},
    Column{"votes", I, V, S, "the votes counted"},
    Column{"gmp", R, NA, S, "the geometric mean probability at that degree"},
    Column{"dim1_coef0", R, NA, S, "dimension 1, Legendre coefficient of order 0"},
    Column{"dim1_coef1", R, NA, S, "dimension 1, order 1"},
    Column{"dim1_coef2", R, NA, S, "dimension 1, order 2"},
    Column{"dim1_coef3", R, NA, S, "dimension 1, order 3"},
    Column{"dim1_se0", D, NA, S, "the standard error of dim1_coef0"},
    Column{"dim1_se1", D, NA, S, "the standard error of dim1_coef1"},
    Column{"dim1_se2", D, NA, S, "the standard error of dim1_coef2"},
    Column{"dim1_se3", D, NA, S, "the standard error of dim1_coef3"},
    Column{"dim2_coef0", R, NA, S, "dimension 2, Legendre coefficient of order 0"},
    Column{"dim2_coef1", R, NA, S, "dimension 2, order 1"},
    Column{"dim2_coef2", R, NA, S, "dimension 2, order 2"},
    Column{"dim2_coef3", R, NA, S, "dimension 2, order 3"},
    Column{"dim2_se0", D, NA, S, "the standard error of dim2_coef0"},
    Column{"dim2_se1", D, NA, S, "the standard error of dim2_coef1"},
    Column{"dim2_se2", D, NA, S, "the standard error of dim2_coef2"},
    Column{"dim2_se3", D, NA, S, "the standard error of dim2_coef3"},
    Column{"chamber", T, NA, X, "the chamber of his last row (members.csv's chamber column; NA without it)"},
};

// Two optional sets meet here, and the described columns stand before the extended one. The index
// of chamber therefore varies: 16 when only the extended set is on, 20 when the described set is
// on too. Look it up by name, not by a fixed position.
constexpr std::array kRollcalls{
    Column{"pass", I, V, S, "the pass the row is of"},
    Column{"congress", I, V, S, "the congress"},
    Column{"rollcall", I, V, S, "the roll call's number in its congress"},
    Column{"position", I, V, S, "the roll call's position in its congress"},
    Column{"spread1", R, V, S, "the spread on dimension 1"},
    Column{"midpoint1", R, V, S, "the midpoint on dimension 1"},
    Column{"spread2", R, NA, S, "the spread on dimension 2"},
    Column{"midpoint2", R, NA, S, "the midpoint on dimension 2"},
    Column{"yeas", I, V, S, "the yeas"},
    Column{"nays", I, V, S, "the nays"},
    Column{"not_voting", I, V, S, "the members not voting"},
    Column{"estimated", F, V, S, "1 when the roll call was estimated (0: lopsided or without both sides)"},
    Column{"votes", I, NA, S, "the votes entering its likelihood"},
    Column{"correct_start", I, NA, S, "classified correctly at the start values"},
    Column{"correct", I, NA, S, "classified correctly after estimation"},
    Column{"gmp", R, NA, S, "the geometric mean probability after estimation"},
    Column{"date", T, NA, DESC, "the date (rollcall_info.csv)"},
    Column{"bill_number", T, NA, DESC, "the bill number (rollcall_info.csv)"},
    Column{"vote_question", T, NA, DESC, "the question (rollcall_info.csv)"},
    Column{"vote_desc", T, NA, DESC, "the description (rollcall_info.csv)"},
    Column{"chamber", T, NA, X, "the chamber (rollcall_info.csv's chamber column; NA without it)"},
};

// Rows of three phases share this table, so a column that some phase cannot fill has to be
// declared NA, as correct is for weights rows and loglik_change for rows other than legislators.
// The log-likelihood is double here, whereas the one of a single row in kLegislators is single
// precision.
constexpr std::array kFit{
    Column{"pass", I, V, S, "the pass"},
    Column{"phase", T, V, S, "the phase it ends: weights, rollcalls or legislators"},
    Column{"loglik", D, V, S, "the log-likelihood"},
    Column{"votes", I, V, S, "the votes"},
    Column{"correct", I, NA, S, "the votes classified correctly (NA on weights rows)"},
    Column{"proportion_correct", D, NA, S, "correct / votes"},
    Column{"gmp", R, NA, S, "the geometric mean probability"},
    Column{"apre", D, NA, S, "the proportional reduction of error over the estimated roll calls"},
    Column{"weight1", R, V, S, "the weight of dimension 1"},
    Column{"weight2", R, NA, S, "the weight of dimension 2"},
    Column{"beta", R, V, S, "the signal-to-noise parameter"},
    Column{"loglik_change", D, NA, S,
           "the relative change of the log-likelihood in the pass (legislators rows)"},
    Column{"r_previous", D, NA, S, "the correlation of the positions with the pass before"},
};

// A value's column is followed by its _sd, _lo and _hi. The last three columns repeat
// legislators.csv, and their type, missing rule and set agree with kLegislators; a change there
// belongs here as well.
constexpr std::array kBootstrap{
    Column{"congress", I, V, S, "the congress"},
    Column{"id", I, V, S, "the member's identification number"},
    Column{"name", T, V, S, "the name"},
    Column{"party", I, V, S, "the party code"},
    Column{"dim1", R, NA, S, "the run's position on dimension 1"},
    Column{"dim1_sd", D, NA, S, "the replicates' standard deviation"},
    Column{"dim1_lo", D, NA, S, "the default interval's lower end"},
    Column{"dim1_hi", D, NA, S, "the default interval's upper end"},
    Column{"dim2", R, NA, S, "the run's position on dimension 2"},
    Column{"dim2_sd", D, NA, S, "the replicates' standard deviation"},
    Column{"dim2_lo", D, NA, S, "the default interval's lower end"},
    Column{"dim2_hi", D, NA, S, "the default interval's upper end"},
    Column{"replicates", I, V, S, "the replicates that estimated the row"},
    Column{"degree", I, NA, X, "legislators.csv's degree of the row"},
    Column{"at_bound", F, NA, X, "legislators.csv's at_bound of the row"},
    Column{"chamber", T, NA, X, "legislators.csv's chamber of the row"},
};
// Each prefix keeps its trailing underscore because the column names are formed by plain joining:
// "dim1_" gives dim1_bias. The order matters too, since the interval columns follow prefix by
// prefix.
constexpr std::array<std::string_view, 2> kBootstrapPrefixes{"dim1_", "dim2_"};

// bootstrap_paths.csv: each coefficient with its spread and interval.
#define KESTAL_COEF(d, m)                                                                       \
  Column{"dim" #d "_coef" #m, R, NA, S, "the run's coefficient"},                               \
      Column{"dim" #d "_coef" #m "_sd", D, NA, S, "the replicates' standard deviation"},        \
      Column{"dim" #d "_coef" #m "_lo", D, NA, S, "the default interval's lower end"}, Column { \
    "dim" #d "_coef" #m "_hi", D, NA, S, "the default interval's upper end"                     \
  }
// Each KESTAL_COEF call expands to four columns: (1, 0) gives dim1_coef0, dim1_coef0_sd,
// dim1_coef0_lo and dim1_coef0_hi. With the four leading columns and the two at the end that makes
// 4 + 8 * 4 + 2 = 38. The macro ends without a comma, so the call supplies it.
constexpr std::array kBootstrapPaths{
    Column{"id", I, V, S, "the member's identification number"},
    Column{"name", T, V, S, "the name"},
    Column{"party", I, V, S, "the party code"},
    Column{"degree", I, V, S, "the degree of the run's path"},
    KESTAL_COEF(1, 0),
    KESTAL_COEF(1, 1),
    KESTAL_COEF(1, 2),
    KESTAL_COEF(1, 3),
    KESTAL_COEF(2, 0),
    KESTAL_COEF(2, 1),
    KESTAL_COEF(2, 2),
    KESTAL_COEF(2, 3),
    Column{"replicates", I, V, S, "the replicates that estimated the path"},
    Column{"chamber", T, NA, X, "paths.csv's chamber of the member"},
};
#undef KESTAL_COEF
// One prefix for each KESTAL_COEF call above, in the same order. The size is written out: an extra
// entry fails to compile, but a missing one compiles and leaves an empty view at the end, so
// change the number together with the calls.
constexpr std::array<std::string_view, 8> kBootstrapPathPrefixes{"dim1_coef0_", "dim1_coef1_", "dim1_coef2_",
                                                                 "dim1_coef3_", "dim2_coef0_", "dim2_coef1_",
                                                                 "dim2_coef2_", "dim2_coef3_"};

// #v turns the argument into a string literal, which joins with the suffix beside it:
// KESTAL_RC(spread1) declares spread1, spread1_sd, spread1_lo and spread1_hi. The argument must
// therefore be spelled exactly as the column is to be named.
#define KESTAL_RC(v)                                                                                         \
  Column{#v, R, NA, S, "the run's value"}, Column{#v "_sd", D, NA, S, "the replicates' standard deviation"}, \
      Column{#v "_lo", D, NA, S, "the default interval's lower end"}, Column {                               \
#v "_hi", D, NA, S, "the default interval's upper end"                                                   \
  }
// The four values stand in the order they have in kRollcalls, under the same names, and congress,
// rollcall and position repeat its keys. The expansion gives 3 + 4 * 4 + 2 = 21 columns, 20 of
// them standard.
constexpr std::array kBootstrapRollcalls{
    Column{"congress", I, V, S, "the congress"},
    Column{"rollcall", I, V, S, "the roll call's number"},
    Column{"position", I, V, S, "its position in the congress"},
    KESTAL_RC(spread1),
    KESTAL_RC(midpoint1),
    KESTAL_RC(spread2),
    KESTAL_RC(midpoint2),
    Column{"replicates", I, V, S, "the replicates that estimated the roll call"},
    Column{"chamber", T, NA, X, "rollcalls.csv's chamber of the roll call"},
};
#undef KESTAL_RC
// These follow the order of the KESTAL_RC calls, and each is the call's argument with an
// underscore added.
constexpr std::array<std::string_view, 4> kBootstrapRollcallPrefixes{"spread1_", "midpoint1_", "spread2_",
                                                                     "midpoint2_"};

// Here a parameter is a row, not a group of columns, so the spread and the interval are plain sd,
// lo and hi, and the parameter column tells which value a row holds.
constexpr std::array kBootstrapWeights{
    Column{"parameter", T, V, S, "weight2 or beta"},
    Column{"estimate", R, V, S, "the run's value"},
    Column{"sd", D, NA, S, "the replicates' standard deviation"},
    Column{"lo", D, NA, S, "the default interval's lower end"},
    Column{"hi", D, NA, S, "the default interval's upper end"},
    Column{"replicates", I, V, S, "the replicates"},
};
constexpr std::array<std::string_view, 1> kNoPrefix{""};

// One row per statistic. The party is text here, though an integer in the other tables, because a
// distance row names two parties as FIRST/SECOND. The congress may be NA because a change over the
// run belongs to no single congress. The estimate is double, where the estimates of the other
// bootstrap tables are single precision.
constexpr std::array kBootstrapParties{
    Column{"congress", I, NA, S, "the congress (NA: the change over the run)"},
    Column{"chamber", T, V, S, "the chamber of the run"},
    Column{"party", T, V, S, "the party code, or FIRST/SECOND for a distance"},
    Column{"statistic", T, V, S, "median_dimD, distance_dimD or change_dimD"},
    Column{"estimate", D, NA, S, "the run's value"},
    Column{"sd", D, NA, S, "the replicates' standard deviation"},
    Column{"lo", D, NA, S, "the default interval's lower end"},
    Column{"hi", D, NA, S, "the default interval's upper end"},
    Column{"replicates", I, V, S, "the replicates"},
};

// A replicate has a row with its exit status whatever that status is; only converged may be NA, so
// a reader must allow for three cases there: 1, 0 and no verdict.
constexpr std::array kBootstrapConvergence{
    Column{"replicate", I, V, S, "the replicate"},
    Column{"status", I, V, S, "its exit status"},
    Column{"converged", F, NA, S, "1 when it met the convergence rule"},
    Column{"passes", I, V, S, "the passes it ran"},
    Column{"extrapolations", I, V, S, "the extrapolations of --accelerate"},
};

// The chamber belongs to CH, not X: it depends on Sets::chamber, and asking for the extended set
// does not add it to this file's header.
constexpr std::array kMembers{
    Column{"congress", I, V, S, "the congress"},
    Column{"id", I, V, S, "the member's identification number"},
    Column{"name", T, NA, S, "the whole name"},
    Column{"state_abbrev", T, NA, S, "the state's abbreviation"},
    Column{"party", I, V, S, "the party code"},
    Column{"party_name", T, NA, S, "the party's name"},
    Column{"chamber", T, NA, CH, "the chamber (an import of more than one chamber)"},
};

// The date, bill number, question and description carry the names they have in kRollcalls. They
// are standard in this file but described columns there, since rollcalls.csv has them only when
// this file is present.
constexpr std::array kRollcallInfo{
    Column{"congress", I, V, S, "the congress"},
    Column{"rollcall", I, V, S, "the roll call's number"},
    Column{"date", T, NA, S, "the date"},
    Column{"bill_number", T, NA, S, "the bill number"},
    Column{"vote_question", T, NA, S, "the question"},
    Column{"vote_desc", T, NA, S, "the description"},
    Column{"chamber", T, NA, CH, "the chamber (an import of more than one chamber)"},
};

// The order here is the one files(), file_names() and schema_json() give. The spans point at the
// arrays above without copying them; those have static storage, so the views stay valid for the
// whole run. An empty {} means the file gets no interval columns. A new table is invisible to the
// lookups until it has an entry here.
const std::array kFiles{
    FileSchema{"legislators.csv", Writer::kRun, kLegislators, {}, "one row per legislator and congress"},
    FileSchema{"paths.csv", Writer::kRun, kPaths, {}, "one row per member: the time path"},
    FileSchema{"rollcalls.csv", Writer::kRun, kRollcalls, {}, "one row per roll call"},
    FileSchema{"fit.csv", Writer::kRun, kFit, {}, "one row per phase of every pass"},
    FileSchema{"bootstrap.csv", Writer::kBootstrap, kBootstrap, kBootstrapPrefixes,
               "the positions' bootstrap spread and intervals"},
    FileSchema{"bootstrap_paths.csv", Writer::kBootstrap, kBootstrapPaths, kBootstrapPathPrefixes,
               "the paths' coefficients' bootstrap spread and intervals"},
    FileSchema{"bootstrap_rollcalls.csv", Writer::kBootstrap, kBootstrapRollcalls, kBootstrapRollcallPrefixes,
               "the roll calls' bootstrap spread and intervals"},
    FileSchema{"bootstrap_weights.csv", Writer::kBootstrap, kBootstrapWeights, kNoPrefix,
               "the weights' bootstrap spread and intervals"},
    FileSchema{"bootstrap_parties.csv", Writer::kBootstrap, kBootstrapParties, kNoPrefix,
               "the party medians and distances with their bootstrap intervals"},
    FileSchema{"bootstrap_convergence.csv",
               Writer::kBootstrap,
               kBootstrapConvergence,
               {},
               "every replicate's convergence verdict (with --converge)"},
    FileSchema{"members.csv", Writer::kImport, kMembers, {}, "the members' names, states and parties"},
    FileSchema{"rollcall_info.csv", Writer::kImport, kRollcallInfo, {}, "the roll calls' descriptions"},
};

}  // namespace

// The inverse of parse_column_choice(): the two strings must stay the same in both functions for a
// name to read back as its choice.
std::string_view column_choice_name(ColumnChoice c) {
  return c == ColumnChoice::kExtended ? "extended" : "standard";
}

// The match is exact and case-sensitive, so "Extended" is refused. On false `out` keeps the value
// it had, and a default set by the caller survives.
bool parse_column_choice(std::string_view s, ColumnChoice& out) {
  if (s == "standard") {
    out = ColumnChoice::kStandard;
  } else if (s == "extended") {
    out = ColumnChoice::kExtended;
  } else {
    return false;
  }
  return true;
}

// The standard set does not depend on the flags, so a default Sets{} selects the standard columns
// alone. A new enumerator needs both a flag and a case here; without the case its columns would be
// left out of the headers.
bool Sets::has(Set s) const {
  switch (s) {
    case Set::kStandard:
      return true;
    case Set::kExtended:
      return extended;
    case Set::kDescribed:
      return described;
    case Set::kChamber:
      return chamber;
  }
  // Reached only by a value that matches no case; such a column counts as not written.
  return false;
}

std::span<const FileSchema> files() { return kFiles; }

// A linear search over the twelve entries. The reference is to a static entry, so a caller may
// keep it.
const FileSchema& file(std::string_view name) {
  for (const FileSchema& f : kFiles)
    if (f.name == name) return f;
  throw std::logic_error("no file " + std::string(name) + " in the results schema");
}

// The search covers the columns of all sets, so a result says the column is declared, not that a
// given file on disk has it. Use columns_of() for what is written. The pointer refers to the table
// itself and nullptr is the normal answer for an unknown name.
const Column* find_column(const FileSchema& f, std::string_view column) {
  for (const Column& c : f.columns)
    if (c.name == column) return &c;
  return nullptr;
}

// The pointers refer to the elements behind f.columns, not to copies, and keep the declared order.
// For legislators.csv the default sets give 19 pointers and the extended set 22.
std::vector<const Column*> columns_of(const FileSchema& f, const Sets& sets) {
  std::vector<const Column*> out;
  for (const Column& c : f.columns)
    if (sets.has(c.set)) out.push_back(&c);
  return out;
}

// Takes its columns from columns_of(), so a row has to supply its fields by the same sets to line
// up with the header. The names from --interval are not included, as interval_prefixes is not read
// here.
std::string header_line(const FileSchema& f, const Sets& sets) {
  std::string s;
  for (const Column* c : columns_of(f, sets)) {
    // An empty string marks the first column, which works because column names are not empty.
    if (!s.empty()) s += ',';
    // Names are joined without quoting, so a column name must not hold a comma, a quote or a line
    // end.
    s += c->name;
  }
  s += '\n';
  return s;
}

std::vector<std::string> file_names(Writer w) {
  std::vector<std::string> out;
  // emplace_back builds an owning string from the view, a conversion that std::string allows only
  // explicitly. With Writer::kImport the result is members.csv and rollcall_info.csv.
  for (const FileSchema& f : kFiles)
    if (f.writer == w) out.emplace_back(f.name);
  return out;
}

// These words go into the JSON schema, so changing one changes what its readers see, while
// renaming an enumerator does not.
std::string_view type_name(Type t) {
  switch (t) {
    case Type::kInteger:
      return "integer";
    case Type::kReal:
      return "real";
    case Type::kDouble:
      return "double";
    case Type::kFlag:
      return "flag";
    case Type::kText:
      return "text";
  }
  // Reached only by a value outside the enumerators. A new type without a case above would be
  // reported as text.
  return "text";
}

std::string_view missing_name(Missing m) { return m == Missing::kNa ? "NA" : "never"; }

// The words must equal the keys of "sets" in schema_json(), since a reader finds the condition for
// a column by looking its set up there.
std::string_view set_name(Set s) {
  switch (s) {
    case Set::kStandard:
      return "standard";
    case Set::kExtended:
      return "extended";
    case Set::kDescribed:
      return "described";
    case Set::kChamber:
      return "chamber";
  }
  return "standard";
}

// Turns the tables into one JSON object, with the enumerators written through type_name(),
// missing_name() and set_name(). nlohmann::json sorts the keys of an object, so the order of the
// assignments below does not show in the output. Files, columns and prefixes are arrays because
// their order carries meaning.
nlohmann::json schema_json() {
  using nlohmann::json;
  // In this function the name means the JSON array and hides files(); the loop below reads kFiles
  // directly.
  json files = json::array();
  for (const FileSchema& f : kFiles) {
    json cols = json::array();
    for (const Column& c : f.columns)
      cols.push_back({{"name", c.name},
                      {"type", type_name(c.type)},
                      {"missing", missing_name(c.missing)},
                      {"set", set_name(c.set)},
                      {"meaning", c.meaning}});
    // Made an array explicitly because a default json value is null: a file without prefixes then
    // gives [] and readers can loop over it without a special case.
    json prefixes = json::array();
    for (const std::string_view p : f.interval_prefixes) prefixes.push_back(p);
    // Whatever is neither kRun nor kBootstrap comes out as "import", so a new Writer needs its own
    // branch here.
    const char* writer = f.writer == Writer::kRun         ? "run"
                         : f.writer == Writer::kBootstrap ? "bootstrap"
                                                          : "import";
    files.push_back({{"name", f.name},
                     {"writer", writer},
                     {"meaning", f.meaning},
                     {"columns", cols},
                     {"interval_prefixes", prefixes}});
  }
  json j;
  j["version"] = 1;
  j["missing_value"] = "NA";
  // One entry for each enumerator of Set, under the word set_name() gives it.
  j["sets"] = {{"standard", "always written"},
               {"extended", "written with kestal run --columns extended"},
               {"described", "written when the run's directory has rollcall_info.csv"},
               {"chamber", "written by an import of more than one chamber"}};
  // These columns are described in words because their number depends on the kinds asked for at
  // run time, so they are missing from the "columns" lists. A reader builds their names from a
  // file's interval_prefixes: for bootstrap.csv the first is dim1_bias, and dim2_bias follows
  // after the _lo and _hi columns of dim1_.
  j["interval_columns"] =
      "with kestal bootstrap --interval, after the last column: PREFIXbias, then PREFIXKIND_lo and "
      "PREFIXKIND_hi for each kind asked other than the default, for each prefix in turn; all double, NA "
      "where missing";
  // The rules the wrappers share with the program (results/rules.hpp).
  j["rules"] = {{"se_multiplier", kSeMultiplier},
                {"bound_radius", kBoundRadius},
                {"median", "of the finite positions; the mean of the two middle ones for an even count"}};
  j["files"] = files;
  return j;
}

}  // namespace kestal::results
