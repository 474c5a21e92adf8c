// The results schema: every CSV file the program writes into a run's
// directory, each column declared once (name, type, missing-value rule, the
// set it belongs to, its meaning). The tidy writers form their headers from
// it and check each field's type against it, the typed reader (table.hpp)
// reads by it, `kestal import --force` and the bootstrap take the list of
// result files from it, and `kestal schema --json` prints it for the R and
// Python packages and the tests.
//
// Adding a column: one line in the file's table in schema.cpp (in the place
// its field takes in the rows), and the field in the writer's row.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestal::results {

// What a field holds and how it is written.
enum class Type {
  kInteger,  // a whole number, as std::to_string writes it
  kReal,     // a single-precision value, "%.9g" (reads back exactly)
  kDouble,   // a value held in double, "%.17g"
  kFlag,     // 0 or 1
  kText,     // UTF-8, RFC 4180 quoting
};

// Whether a field may be NA (the one missing value: a NaN, an unknown text).
enum class Missing {
  kNever,  // always a value
  kNa,     // NA where there is none
};

// When a column is written.
enum class Set {
  kStandard,   // always (the default files)
  kExtended,   // only with `kestal run --columns extended`
  kDescribed,  // only when the run's directory has rollcall_info.csv
  kChamber,    // an input file's column, only when the import had chambers
};

struct Column {
  std::string_view name;
  Type type;
  Missing missing;
  Set set;
  std::string_view meaning;
};

// Who writes a file into the run's directory.
enum class Writer {
  kRun,        // every pass of `kestal run`
  kBootstrap,  // `kestal bootstrap`'s merge (and removed with it)
  kImport,     // `kestal import` (an input of the run, not a result)
};

struct FileSchema {
  std::string_view name;
  Writer writer;
  std::span<const Column> columns;  // in the order of the header
  // The prefixes of the values that `kestal bootstrap --interval` gives
  // columns of their own after the last: PREFIXbias, PREFIXKIND_lo,
  // PREFIXKIND_hi for each kind asked other than the default.
  std::span<const std::string_view> interval_prefixes;
  std::string_view meaning;
};

// The column sets a run writes: `kestal run --columns standard|extended`.
enum class ColumnChoice { kStandard, kExtended };
// "standard" or "extended"; nullopt for anything else.
std::string_view column_choice_name(ColumnChoice c);
bool parse_column_choice(std::string_view s, ColumnChoice& out);

// Which optional sets a file is written with.
struct Sets {
  bool extended = false;
  bool described = false;
  bool chamber = false;
  bool has(Set s) const;
};

// Every file, in the order `kestal schema --json` lists them.
std::span<const FileSchema> files();
// The file of that name; a name not in the schema is a programming error
// (it throws std::logic_error).
const FileSchema& file(std::string_view name);
// The declaration of `column` of `f`, or nullptr.
const Column* find_column(const FileSchema& f, std::string_view column);

// The columns of `f` written with `sets`, in order.
std::vector<const Column*> columns_of(const FileSchema& f, const Sets& sets);
// The header row of `f` with `sets` ("a,b,c\n").
std::string header_line(const FileSchema& f, const Sets& sets);

// The files of the schema that `w` writes, in the schema's order: with
// kRun and kBootstrap (and the bootstrap's folder of replicates) the CSV
// results that `kestal import --force` removes; with kBootstrap those a
// merge replaces.
std::vector<std::string> file_names(Writer w);
// The bootstrap's folder of replicates, "bootstrap".
inline constexpr std::string_view kReplicateFolder = "bootstrap";

// The type, missing rule and set as `kestal schema --json` names them.
std::string_view type_name(Type t);
std::string_view missing_name(Missing m);
std::string_view set_name(Set s);

// The machine-readable schema: {"version": 1, "missing_value": "NA",
// "sets": {...}, "interval_columns": "...", "rules": {"se_multiplier",
// "bound_radius", "median"}, "files": [{"name", "writer", "meaning",
// "columns": [{"name", "type", "missing", "set", "meaning"}],
// "interval_prefixes": [...]}]}.
nlohmann::json schema_json();

}  // namespace kestal::results
