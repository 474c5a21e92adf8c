// A CSV file read whole, with typed access to its fields and messages that
// name the file, the line and the column.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestal {

// A CSV file read whole: the header and the rows of fields, with the line of
// each row for messages.
struct CsvTable {
  std::string file;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::vector<long> line;  // line number of rows[r]
  // Column index of `name`; stops the run (exit 2) naming the file when absent.
  std::size_t column(std::string_view name) const;
  // The field as a number; NA gives NaN. Anything else that is not a finite
  // number ("nan" and "inf" too) stops the run (exit 2) naming the file, the
  // line, the column and the text.
  double number(std::size_t r, std::size_t col) const;
  // The field as a whole number of int's range; NA or anything else stops
  // the run (exit 2) as number() does.
  int whole(std::size_t r, std::size_t col) const;
  const std::string& text(std::size_t r, std::size_t col) const { return rows[r][col]; }
};

// Reads `path` with the CSV library; a missing or malformed file (a row with
// another number of fields than the header) stops the run (exit 2) with the
// file and the line.
CsvTable read_csv(const std::filesystem::path& path);

}  // namespace kestal
