// Reading a CSV file whole with the CSV library, and typed access to its
// fields with messages that name the file, the line and the column.
#include <csv.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "records/records.hpp"
#include "tidy/tidy.hpp"

namespace kestal {

namespace {

struct ParseState {
  CsvTable* table;
  std::vector<std::string> fields;
  bool have_header = false;
  long cur = 0;    // physical line being parsed
  long start = 1;  // line the current record starts on
};

void on_field(void* data, std::size_t len, void* st) {
  auto* p = static_cast<ParseState*>(st);
  p->fields.emplace_back(static_cast<const char*>(data), len);
}

void on_record(int, void* st) {
  auto* p = static_cast<ParseState*>(st);
  if (!p->have_header) {
    p->table->header = std::move(p->fields);
    p->have_header = true;
  } else {
    if (p->fields.size() != p->table->header.size()) {
      fail(p->table->file + ", line " + std::to_string(p->start) + ": " + std::to_string(p->fields.size()) +
           " fields, the header has " + std::to_string(p->table->header.size()));
    }
    p->table->rows.push_back(std::move(p->fields));
    p->table->line.push_back(p->start);
  }
  p->fields.clear();
  p->start = p->cur + 1;
}

}  // namespace

CsvTable read_csv(const std::filesystem::path& path) {
  CsvTable t;
  t.file = path.string();
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot open " + t.file + ": " + std::strerror(errno));
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();

  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0)
    fail("cannot start the CSV reader");
  ParseState st;
  st.table = &t;
  // Fed one physical line at a time, so that each row knows the line it
  // starts on (a quoted field may span lines).
  std::size_t k = 0;
  while (k < text.size()) {
    std::size_t e = text.find('\n', k);
    e = e == std::string::npos ? text.size() : e + 1;
    ++st.cur;
    if (csv_parse(&parser, text.data() + k, e - k, on_field, on_record, &st) != e - k) {
      const std::string why = csv_strerror(csv_error(&parser));
      csv_free(&parser);
      fail(t.file + ", line " + std::to_string(st.cur) + ": " + why);
    }
    k = e;
  }
  if (csv_fini(&parser, on_field, on_record, &st) != 0) {
    const std::string why = csv_strerror(csv_error(&parser));
    csv_free(&parser);
    fail(t.file + ", line " + std::to_string(st.cur) + ": " + why);
  }
  csv_free(&parser);
  if (!st.have_header) fail(t.file + ": empty file, no header row");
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
  if (s.empty() || end != s.c_str() + s.size() || errno == ERANGE) {
    fail(file + ", line " + std::to_string(line[r]) + ", column " + std::to_string(col + 1) + " (" +
         header[col] + "): not a number: \"" + s + "\"");
  }
  return v;
}

}  // namespace kestal
