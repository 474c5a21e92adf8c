// CSV tables read through libcsv, plain or gzip-compressed (zlib reads both),
// with the physical line of every record for messages.
#pragma once

#include <zlib.h>

#include <string>
#include <vector>

struct csv_parser;

namespace kestal::import {

// One record of a table: its fields (quotes removed, blanks around unquoted
// fields trimmed) and the line of the file where it starts.
struct CsvRow {
  std::vector<std::string> fields;
  long line = 0;
};

class CsvReader {
 public:
  CsvReader() = default;
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;
  ~CsvReader();
  // Opens `path` (a .csv or a .csv.gz: zlib reads an uncompressed file as it
  // is); throws ImportError when it cannot be opened.
  void open(const std::string& path);
  // The next record; false at the end of the file. Throws ImportError on a
  // malformed record (an unterminated quote, a quote inside an unquoted
  // field) or a read error, naming the file and the line.
  bool next(CsvRow& row);
  const std::string& name() const { return name_; }

  // libcsv's callbacks, called while a line is parsed.
  void on_field(const char* text, std::size_t len);
  void on_record();

 private:
  void parse(const char* data, std::size_t len);
  void fill();
  [[noreturn]] void parse_error(bool at_end);

  std::string name_;
  gzFile gz_ = nullptr;
  csv_parser* parser_ = nullptr;
  std::string buf_;  // bytes read and not yet parsed
  bool eof_ = false;
  long line_ = 0;   // line being parsed (1-based)
  long start_ = 0;  // line where the record being parsed began (0: none yet)
  // Records parsed and not yet handed out: slots [next_, filled_) of a pool
  // whose strings keep their storage from record to record (next() swaps
  // the caller's row into the pool).
  std::vector<CsvRow> pool_;
  std::size_t next_ = 0, filled_ = 0;
  std::size_t nfields_ = 0;  // fields of the record being assembled (in pool_[filled_])
  bool in_record_ = false;
  CsvRow& slot();
};

}  // namespace kestal::import
