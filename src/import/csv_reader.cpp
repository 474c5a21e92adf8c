#include "import/csv_reader.hpp"

#include <csv.h>

#include <cstring>

#include "import/import.hpp"

namespace kestal::import {

namespace {

void field_cb(void* text, std::size_t len, void* self) {
  static_cast<CsvReader*>(self)->on_field(static_cast<const char*>(text), len);
}

void record_cb(int, void* self) { static_cast<CsvReader*>(self)->on_record(); }

constexpr unsigned kChunk = 1 << 16;

}  // namespace

CsvReader::~CsvReader() {
  if (parser_) {
    csv_free(parser_);
    delete parser_;
  }
  if (gz_) gzclose(gz_);
}

void CsvReader::open(const std::string& path) {
  name_ = path;
  gz_ = gzopen(path.c_str(), "rb");
  if (!gz_) throw ImportError("cannot open " + path + ": no such file or not readable");
  gzbuffer(gz_, kChunk);
  parser_ = new csv_parser;
  // Strict: a stray quote or an unterminated quoted field is an error, also
  // at the end of the file.
  if (csv_init(parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    delete parser_;
    parser_ = nullptr;
    throw ImportError("cannot set up the CSV parser for " + path);
  }
}

CsvRow& CsvReader::slot() {
  if (pool_.size() <= filled_) pool_.resize(filled_ + 1);
  return pool_[filled_];
}

void CsvReader::on_field(const char* text, std::size_t len) {
  CsvRow& r = slot();
  if (!in_record_) {
    nfields_ = 0;
    r.line = start_ > 0 ? start_ : line_;
    in_record_ = true;
  }
  if (!text) len = 0;
  if (nfields_ < r.fields.size())
    r.fields[nfields_].assign(text ? text : "", len);
  else
    r.fields.emplace_back(text ? text : "", len);
  ++nfields_;
}

void CsvReader::on_record() {
  CsvRow& r = slot();
  if (!in_record_) {  // a record of one empty field
    nfields_ = 0;
    r.line = line_;
    on_field("", 0);
  }
  r.fields.resize(nfields_);
  in_record_ = false;
  start_ = 0;
  ++filled_;
}

void CsvReader::parse_error(bool at_end) {
  // At the end of the file: the line where the unfinished record began.
  const long line = at_end && start_ > 0 ? start_ : line_;
  throw ImportError(name_ + ", line " + std::to_string(line) + ": malformed CSV record (" +
                    csv_strerror(csv_error(parser_)) +
                    "; a quoted field must end with a quote, and a quote inside a field is "
                    "written twice)");
}

// Parses line by line so that every record knows the line it starts on.
void CsvReader::parse(const char* data, std::size_t len) {
  std::size_t pos = 0;
  while (pos < len) {
    const void* nl = std::memchr(data + pos, '\n', len - pos);
    const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - data) + 1 : len;
    if (line_ == 0) line_ = 1;
    const std::size_t n = end - pos;
    // A record starts on the first line after the last record that holds
    // more than a line end (libcsv skips empty lines).
    if (start_ == 0 && !(n == 1 || (n == 2 && data[pos] == '\r'))) start_ = line_;
    if (csv_parse(parser_, data + pos, n, field_cb, record_cb, this) != n) parse_error(false);
    pos = end;
    if (nl) ++line_;
  }
}

void CsvReader::fill() {
  char chunk[kChunk];
  const int got = gzread(gz_, chunk, kChunk);
  if (got < 0) {
    int err = 0;
    throw ImportError("cannot read " + name_ + " after line " + std::to_string(line_) + ": " +
                      gzerror(gz_, &err));
  }
  if (got == 0) {
    // A last line without a line end, then the end of the last record.
    if (!buf_.empty()) {
      const std::string rest = std::move(buf_);
      buf_.clear();
      parse(rest.data(), rest.size());
    }
    eof_ = true;
    if (csv_fini(parser_, field_cb, record_cb, this) != 0) parse_error(true);
    return;
  }
  // Parse whole lines; keep a partial last line for the next chunk.
  buf_.append(chunk, static_cast<std::size_t>(got));
  const std::size_t last_nl = buf_.rfind('\n');
  if (last_nl == std::string::npos) return;
  parse(buf_.data(), last_nl + 1);
  buf_.erase(0, last_nl + 1);
}

bool CsvReader::next(CsvRow& row) {
  if (next_ == filled_) {
    // All handed out: refill the pool from its start, with a record that
    // is still being assembled (a quoted line end at the end of a read).
    if (in_record_ && filled_ > 0) std::swap(pool_[0], pool_[filled_]);
    next_ = filled_ = 0;
    while (filled_ == 0 && !eof_) fill();
    if (filled_ == 0) return false;
  }
  std::swap(row, pool_[next_++]);
  return true;
}

}  // namespace kestal::import
