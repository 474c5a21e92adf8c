#include "csv/csv_reader.hpp"

#include <csv.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "records/records.hpp"

namespace kestal {

namespace {

void field_cb(void* text, std::size_t len, void* self) {
  static_cast<CsvReader*>(self)->on_field(static_cast<const char*>(text), len);
}

void record_cb(int, void* self) { static_cast<CsvReader*>(self)->on_record(); }

constexpr unsigned kChunk = 1 << 16;

// libcsv's parser states (libcsv.c): inside a field that has begun.
constexpr int kFieldBegun = 2;

std::string hex_byte(unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[c >> 4] + kHex[c & 15];
}

}  // namespace

std::size_t utf8_length(std::string_view s, std::size_t k) {
  const auto b = [&](std::size_t q) { return static_cast<unsigned char>(s[q]); };
  const unsigned char c = b(k);
  std::size_t n;
  unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (k + n > s.size()) return 0;
  if (b(k + 1) < lo || b(k + 1) > hi) return 0;
  for (std::size_t q = 2; q < n; ++q)
    if (b(k + q) < 0x80 || b(k + q) > 0xBF) return 0;
  return n;
}

std::string separator_hint(const std::vector<std::string>& header) {
  if (header.size() != 1) return {};
  for (const char sep : {';', '\t', '|'}) {
    if (header[0].find(sep) == std::string::npos) continue;
    const std::string shown = sep == '\t' ? "a tab" : std::string("'") + sep + "'";
    return "; the header reads as one column: the fields seem separated by " + shown +
           ", and the tables must be comma-separated";
  }
  return {};
}

std::string header_text(const std::vector<std::string>& header) {
  std::string s;
  for (std::size_t q = 0; q < header.size(); ++q) {
    if (q == 12) {
      s += ", ...";
      break;
    }
    if (q > 0) s += ", ";
    s += "\"" + header[q] + "\"";
  }
  return s.empty() ? "(no columns)" : s;
}

CsvReader::~CsvReader() {
  if (parser_) {
    csv_free(parser_);
    delete parser_;
  }
  if (gz_) gzclose(gz_);
}

void CsvReader::open(const std::string& path, CsvEncoding encoding) {
  name_ = path;
  encoding_ = encoding;
  gz_ = gzopen(path.c_str(), "rb");
  if (!gz_) fail("cannot open " + path + ": " + (errno != 0 ? std::strerror(errno) : "not readable"));
  gzbuffer(gz_, kChunk);
  parser_ = new csv_parser;
  // Strict: a stray quote or an unterminated quoted field is an error, also
  // at the end of the file.
  if (csv_init(parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    delete parser_;
    parser_ = nullptr;
    fail("cannot set up the CSV parser for " + path);
  }
}

CsvRow& CsvReader::slot() {
  if (pool_.size() <= filled_) pool_.resize(filled_ + 1);
  return pool_[filled_];
}

void CsvReader::on_field(const char* text, std::size_t len) noexcept {
  if (held_) return;
  try {
    CsvRow& r = slot();
    if (!in_record_) {
      nfields_ = 0;
      r.line = start_ > 0 ? start_ : line_;
      in_record_ = true;
    }
    if (!text) len = 0;
    if (nfields_ >= r.fields.size()) r.fields.emplace_back();
    std::string& f = r.fields[nfields_];
    if (encoding_ == CsvEncoding::kLatin1) {
      f.clear();
      for (std::size_t k = 0; k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if (c < 0x80) {
          f += static_cast<char>(c);
        } else {
          f += static_cast<char>(0xC0 | (c >> 6));
          f += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
    } else {
      f.assign(text ? text : "", len);
    }
    ++nfields_;
  } catch (...) {
    held_ = std::current_exception();
  }
}

void CsvReader::on_record() noexcept {
  if (held_) return;
  try {
    CsvRow& r = slot();
    if (!in_record_) {  // a record of one empty field
      nfields_ = 0;
      r.line = line_;
      on_field("", 0);
      if (held_) return;
    }
    r.fields.resize(nfields_);
    in_record_ = false;
    start_ = 0;
    ++filled_;
  } catch (...) {
    held_ = std::current_exception();
  }
}

void CsvReader::rethrow_held() {
  if (!held_) return;
  const std::exception_ptr e = held_;
  held_ = nullptr;
  std::rethrow_exception(e);
}

void CsvReader::parse_error(bool at_end, const char* data, std::size_t len) {
  const int code = csv_error(parser_);
  if (code == CSV_ENOMEM || code == CSV_ETOOBIG) throw std::bad_alloc();
  std::string msg;
  if (quote_line_ > 0) {
    // The quote opened on an earlier line and took the line ends after it
    // into its field.
    msg = name_ + ", line " + std::to_string(quote_line_) + ": a quoted field opens here and is not closed " +
          (at_end ? std::string("before the end of the file")
                  : "where the field ends on line " + std::to_string(line_)) +
          " (a quoted field must end with a quote, and a quote inside a field is written twice)";
  } else {
    msg = name_ + ", line " + std::to_string(at_end && start_ > 0 ? start_ : line_) +
          ": malformed CSV record (" + csv_strerror(code) +
          "; a quoted field must end with a quote, and a quote inside a field is written twice)";
  }
  // Quoted fields separated by something else than commas.
  const std::string text(data, len);
  for (const char* sep : {"\";", "\"\t", "\"|"}) {
    if (text.find(sep) == std::string::npos) continue;
    msg += sep[1] == '\t' ? std::string("; the fields seem separated by a tab")
                          : std::string("; the fields seem separated by '") + sep[1] + "'";
    msg += ", and the tables must be comma-separated";
    break;
  }
  fail(msg);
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
    const std::size_t used = csv_parse(parser_, data + pos, n, field_cb, record_cb, this);
    rethrow_held();
    if (used != n) parse_error(false, data + pos, n);
    const bool open_quote = parser_->quoted != 0 && parser_->pstate == kFieldBegun;
    if (!open_quote) {
      quote_line_ = 0;
    } else if (quote_line_ == 0) {
      quote_line_ = line_;
    }
    pos = end;
    if (nl) ++line_;
  }
}

void CsvReader::fill() {
  char chunk[kChunk];
  const int got = gzread(gz_, chunk, kChunk);
  int err = Z_OK;
  const char* why = gzerror(gz_, &err);
  if (got < 0 || err != Z_OK) {
    if (err == Z_BUF_ERROR || err == Z_DATA_ERROR) {
      fail(name_ + " is truncated (unexpected end of the compressed data after line " +
           std::to_string(lines()) + ")" + (err == Z_DATA_ERROR ? std::string(": ") + why : std::string()));
    }
    fail("cannot read " + name_ + " after line " + std::to_string(lines()) + ": " +
         (err == Z_ERRNO ? std::strerror(errno) : why));
  }
  if (got == 0) {
    // A last line without a line end, then the end of the last record.
    if (!buf_.empty()) {
      const std::string rest = std::move(buf_);
      buf_.clear();
      parse(rest.data(), rest.size());
    }
    eof_ = true;
    const int fini = csv_fini(parser_, field_cb, record_cb, this);
    rethrow_held();
    if (fini != 0) parse_error(true, "", 0);
    return;
  }
  // Parse whole lines; keep a partial last line for the next chunk.
  buf_.append(chunk, static_cast<std::size_t>(got));
  const std::size_t last_nl = buf_.rfind('\n');
  if (last_nl == std::string::npos) return;
  parse(buf_.data(), last_nl + 1);
  buf_.erase(0, last_nl + 1);
}

void CsvReader::check_text(const CsvRow& row) const {
  if (encoding_ != CsvEncoding::kUtf8) return;
  for (std::size_t q = 0; q < row.fields.size(); ++q) {
    const std::string& f = row.fields[q];
    for (std::size_t k = 0; k < f.size();) {
      const std::size_t n = utf8_length(f, k);
      if (n > 0) {
        k += n;
        continue;
      }
      std::string col = "column " + std::to_string(q + 1);
      if (have_header_ && q < header_.size()) col = "column \"" + header_[q] + "\"";
      fail(name_ + ", line " + std::to_string(row.line) + ", " + col + ": \"" + f.substr(0, k) +
           "\" then byte " + hex_byte(static_cast<unsigned char>(f[k])) +
           ", which is not UTF-8; give --encoding latin1 when the tables are in Latin-1 (ISO 8859-1)");
    }
  }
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
  check_text(row);
  if (!have_header_) {
    header_ = row.fields;
    have_header_ = true;
  }
  return true;
}

}  // namespace kestal
