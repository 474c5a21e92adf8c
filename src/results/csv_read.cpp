// Reading a CSV file whole with the CSV library, and typed access to its
// fields with messages that name the file, the line and the column.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "csv/csv_reader.hpp"
#include "records/records.hpp"
#include "results/csv_table.hpp"

namespace kestal {

CsvTable read_csv(const std::filesystem::path& path) {
  CsvTable t;
  t.file = path.string();
  CsvReader in;
  in.open(t.file);
  CsvRow row;
  if (!in.next(row)) fail(t.file + ": empty file, no header row");
  t.header = std::move(row.fields);
  while (in.next(row)) {
    if (row.fields.size() != t.header.size()) {
      fail(t.file + ", line " + std::to_string(row.line) + ": " + std::to_string(row.fields.size()) +
           " fields, the header has " + std::to_string(t.header.size()) + separator_hint(t.header));
    }
    t.rows.push_back(std::move(row.fields));
    t.line.push_back(row.line);
    row.fields.clear();
  }
  return t;
}

std::size_t CsvTable::column(std::string_view name) const {
  for (std::size_t c = 0; c < header.size(); ++c)
    if (header[c] == name) return c;
  fail(file + ", line 1: no column \"" + std::string(name) + "\"");
}

double CsvTable::number(std::size_t r, std::size_t col) const {
  const std::string& s = rows[r][col];
  if (s == "NA") return std::nan("");
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  // The program writes NA for what has no value: "nan" or "inf" are not its own.
  if (s.empty() || end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) {
    fail(file + ", line " + std::to_string(line[r]) + ", column " + std::to_string(col + 1) + " (" +
         header[col] + "): not a number: \"" + s + "\"");
  }
  return v;
}

int CsvTable::whole(std::size_t r, std::size_t col) const {
  const double v = number(r, col);
  const char* why = nullptr;
  if (!std::isfinite(v) || v != std::floor(v))
    why = "not a whole number";
  else if (v < static_cast<double>(INT_MIN) || v > static_cast<double>(INT_MAX))
    why = "out of range";
  if (why != nullptr)
    fail(file + ", line " + std::to_string(line[r]) + ", column " + std::to_string(col + 1) + " (" +
         header[col] + "): " + why + ": \"" + rows[r][col] + "\"");
  return static_cast<int>(v);
}

}  // namespace kestal
