// The one reader of CSV tables: the import's member and vote tables and
// matrices, and the tidy results that the figures and the tools read back.
// libcsv parses; zlib reads plain and gzip-compressed files alike. Every
// record knows the physical line it starts on, for messages.
//
// Errors stop the run (fail(): exit status 2) with the file and the line:
// a file that cannot be opened or read, a compressed file cut short, a
// malformed record (with the line where an unclosed quote opened, and the
// separator when the file seems to use another one), text that is not
// UTF-8. Nothing is thrown out of libcsv's callbacks, and the parser is
// freed however the reader ends.
#pragma once

#include <zlib.h>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

struct csv_parser;

namespace kestal {

// The length of the valid UTF-8 sequence that starts at s[k], or 0 when the
// bytes there are not one (shared with the CSV writer, which replaces them).
std::size_t utf8_length(std::string_view s, std::size_t k);

// One record of a table: its fields (quotes removed, blanks around unquoted
// fields trimmed) and the line of the file where it starts.
struct CsvRow {
  std::vector<std::string> fields;
  long line = 0;
};

// How the bytes of the fields are taken.
enum class CsvEncoding {
  kUtf8,    // must be valid UTF-8; anything else stops, naming the line and the column
  kLatin1,  // ISO 8859-1, converted to UTF-8
};

class CsvReader {
 public:
  CsvReader() = default;
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;
  ~CsvReader();
  // Opens `path` (a .csv or a .csv.gz: zlib reads an uncompressed file as it
  // is); stops when it cannot be opened.
  void open(const std::string& path, CsvEncoding encoding = CsvEncoding::kUtf8);
  // The next record; false at the end of the file. The first record is taken
  // as the header (its fields name the columns in messages).
  bool next(CsvRow& row);
  const std::string& name() const { return name_; }
  // Physical lines read so far.
  long lines() const { return line_ > 0 ? line_ - 1 : 0; }

  // libcsv's callbacks, called while a line is parsed; they do not throw
  // (a failure is kept and raised after the parser returns).
  void on_field(const char* text, std::size_t len) noexcept;
  void on_record() noexcept;

 private:
  void parse(const char* data, std::size_t len);
  void fill();
  void rethrow_held();
  void check_text(const CsvRow& row) const;
  [[noreturn]] void parse_error(bool at_end, const char* data, std::size_t len);

  std::string name_;
  CsvEncoding encoding_ = CsvEncoding::kUtf8;
  gzFile gz_ = nullptr;
  csv_parser* parser_ = nullptr;
  std::string buf_;  // bytes read and not yet parsed
  bool eof_ = false;
  long line_ = 0;        // line being parsed (1-based)
  long start_ = 0;       // line where the record being parsed began (0: none yet)
  long quote_line_ = 0;  // line where a quoted field still open at the last line end began
  std::vector<std::string> header_;
  bool have_header_ = false;
  // Records parsed and not yet handed out: slots [next_, filled_) of a pool
  // whose strings keep their storage from record to record (next() swaps
  // the caller's row into the pool).
  std::vector<CsvRow> pool_;
  std::size_t next_ = 0, filled_ = 0;
  std::size_t nfields_ = 0;  // fields of the record being assembled (in pool_[filled_])
  bool in_record_ = false;
  std::exception_ptr held_;  // a failure inside a callback
  CsvRow& slot();
};

// When a header read as one column seems to use another separator (';' or a
// tab): a sentence saying so, to append to a message; empty otherwise.
std::string separator_hint(const std::vector<std::string>& header);

// The header as read, for messages: "a", "b", "c" (cut after 12 names).
std::string header_text(const std::vector<std::string>& header);

}  // namespace kestal
