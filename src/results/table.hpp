// The one typed reader of the result files: a CSV file read with its schema
// (results/schema.hpp), its columns looked up by their declared names and
// its fields converted by their declared types and missing-value rules.
// Plot, the report, the summary and the bootstrap read the results through
// it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "results/csv_table.hpp"
#include "results/schema.hpp"
#include "store/precision.hpp"

namespace kestal::results {

// A column as a file has it: its place (none when the file lacks it) and
// its declaration.
struct Col {
  static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
  std::size_t index = kAbsent;
  const Column* decl = nullptr;  // null: a column of --interval's (double, NA)
  bool present() const { return index != kAbsent; }
  explicit operator bool() const { return present(); }
};

class ResultTable {
 public:
  // A view of `csv` (which the caller keeps) as the schema's file `name`.
  ResultTable(const CsvTable& csv, std::string_view name);
  // Reads `path` as the schema's file `name` (a missing or malformed file
  // stops, exit 2, as read_csv does).
  static ResultTable read(const std::filesystem::path& path, std::string_view name);
  // DIR/NAME when it exists, else nullopt.
  static std::optional<ResultTable> read_if_there(const std::filesystem::path& dir, std::string_view name);

  const CsvTable& csv() const { return *csv_; }
  const FileSchema& schema() const { return *schema_; }
  const std::string& file() const { return csv_->file; }
  std::size_t size() const { return csv_->rows.size(); }
  bool empty() const { return csv_->rows.empty(); }
  long line(std::size_t r) const { return csv_->line[r]; }

  // The column `name`, which the file must have: its absence stops (exit
  // 2) naming the file and the column. A name the schema does not declare
  // for the file is a programming error (std::logic_error).
  Col column(std::string_view name) const;
  // The same for a column the file may lack (an older run, an optional set).
  Col optional(std::string_view name) const;

  // A whole number (integer and flag columns); NA or a column the file lacks
  // stops (exit 2) naming the file, the line and the column.
  int integer(std::size_t r, Col c) const;
  // The same with `fallback` for NA and a column the file lacks.
  int integer_or(std::size_t r, Col c, int fallback) const;
  // A number; NA and a column the file lacks give NaN.
  double number(std::size_t r, Col c) const;
  // A single-precision value exactly as written ("%.9g" reads back to the
  // same float); NA and a column the file lacks give NaN.
  real single(std::size_t r, Col c) const;
  // A text; a column the file lacks and NA where the schema allows it give
  // "".
  std::string text(std::size_t r, Col c) const;
  // The field as written.
  const std::string& raw(std::size_t r, Col c) const { return csv_->rows[r][c.index]; }
  // "FILE, line L, column N (NAME)" for messages.
  std::string where(std::size_t r, Col c) const;

 private:
  ResultTable(std::shared_ptr<const CsvTable> csv, const FileSchema& f) : csv_(std::move(csv)), schema_(&f) {}
  Col lookup(std::string_view name) const;

  std::shared_ptr<const CsvTable> csv_;  // owned when read here, else a view
  const FileSchema* schema_;
};

}  // namespace kestal::results
