// read_record: the one decoder of fixed-column input fields.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "records/layout.hpp"
#include "records/stop.hpp"
#include "store/precision.hpp"

namespace kestal {
namespace {

// An exponent beyond this is clamped: the value has long since overflowed or
// underflowed single precision, and the clamp keeps the sum below in range.
constexpr long kExponentClamp = 100000;

// The field's columns as found on the line (possibly fewer than its width
// when the line is short).
std::string_view field_text(std::string_view line, std::size_t col, int width) {
  if (col >= line.size()) return {};
  return line.substr(col, static_cast<std::size_t>(width));
}

[[noreturn]] void malformed(const Where& where, const ReadField& f, std::string_view text, const char* what) {
  std::string msg(where.file);
  msg += ", line ";
  msg += std::to_string(where.line);
  if (f.width == 1) {
    msg += ", column ";
    msg += std::to_string(f.col);
  } else {
    msg += ", columns ";
    msg += std::to_string(f.col);
    msg += '-';
    msg += std::to_string(f.col + f.width - 1);
  }
  msg += ": ";
  msg += what;
  msg += " \"";
  for (const char c : text) {
    // A control byte is shown as \xNN, so that the text found can be seen.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      msg += "\\x";
      msg += kHex[u >> 4];
      msg += kHex[u & 15];
    } else {
      msg += c;
    }
  }
  msg.append(static_cast<std::size_t>(f.width) - text.size(), ' ');  // as if padded
  msg += '"';
  fail(msg);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Integer field: optional sign and digits; blanks anywhere are ignored.
int read_int(std::string_view t, const Where& where, const ReadField& f) {
  std::size_t p = 0;
  const std::size_t n = t.size();
  auto skip = [&] {
    while (p < n && t[p] == ' ') ++p;
  };
  skip();
  if (p == n) return 0;
  bool neg = false;
  if (t[p] == '+' || t[p] == '-') {
    neg = t[p] == '-';
    ++p;
  }
  long long v = 0;
  bool any = false;
  const long long limit = neg ? -static_cast<long long>(INT_MIN) : INT_MAX;
  for (; p < n; ++p) {
    const char c = t[p];
    if (c == ' ') continue;
    if (!is_digit(c)) malformed(where, f, t, "malformed integer field");
    v = v * 10 + (c - '0');
    if (v > limit) malformed(where, f, t, "integer field out of range");
    any = true;
  }
  if (!any) malformed(where, f, t, "malformed integer field");
  return static_cast<int>(neg ? -v : v);
}

// Real field under Fw.d: optional sign, digits, optional point, optional
// exponent (E or D with optional sign, or a bare sign). Without a point the
// last d digits of the mantissa are the fraction. The decimal text is handed
// to strtof so that it is rounded once, directly to single precision.
real read_real(std::string_view t, int d, const Where& where, const ReadField& f) {
  std::string buf;  // a field's few characters stay in the string's own buffer
  std::size_t p = 0;
  const std::size_t n = t.size();
  // Skips blanks; true when the field's columns are used up. The field ends
  // at its last column only: any other byte, a NUL included, is read.
  auto at_end = [&] {
    while (p < n && t[p] == ' ') ++p;
    return p == n;
  };
  if (at_end()) return 0.0f;
  if (t[p] == '+' || t[p] == '-') {
    if (t[p] == '-') buf += '-';
    ++p;
  }
  std::size_t ndigits = 0;
  bool point = false;
  for (; !at_end(); ++p) {
    const char c = t[p];
    if (is_digit(c)) {
      buf += c;
      ++ndigits;
    } else if (c == '.' && !point) {
      buf += '.';
      point = true;
    } else {
      break;
    }
  }
  if (ndigits == 0) malformed(where, f, t, "malformed real field");
  long exponent = 0;
  if (!at_end()) {
    if (t[p] == 'E' || t[p] == 'e' || t[p] == 'D' || t[p] == 'd') ++p;
    bool eneg = false;
    if (!at_end() && (t[p] == '+' || t[p] == '-')) {
      eneg = t[p] == '-';
      ++p;
    }
    bool any = false;
    for (; !at_end(); ++p) {
      const char c = t[p];
      if (!is_digit(c)) malformed(where, f, t, "malformed real field");
      if (exponent < kExponentClamp) exponent = exponent * 10 + (c - '0');
      any = true;
    }
    if (!any) malformed(where, f, t, "malformed real field");
    if (eneg) exponent = -exponent;
  }
  if (!point) exponent -= d;  // implicit decimal point before the last d digits
  if (exponent != 0) {
    buf += 'e';
    buf += std::to_string(exponent);
  }
  errno = 0;
  const real v = std::strtof(buf.c_str(), nullptr);
  if (std::isinf(v)) malformed(where, f, t, "real field out of range");
  return v;
}

}  // namespace

void read_record(const Layout& layout, std::string_view line, const Where& where, std::vector<ReadField>& out,
                 int max_fields) {
  // A carriage return at the end is the line end, not part of a field.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

  int want = layout.value_count();
  if (max_fields >= 0 && max_fields < want) want = max_fields;
  // Resizing (not clearing) keeps the strings of character fields and their
  // capacity from the previous record.
  out.resize(static_cast<std::size_t>(want));

  const std::vector<LayoutItem>& items = layout.items();
  const std::size_t nitems = items.size();
  std::size_t col = 0;
  int n = 0;
  bool past_slash = false;  // fields after a slash belong to a further line: blank here
  for (std::size_t k = 0; k < nitems && n < want; ++k) {
    const LayoutItem& it = items[k];
    switch (it.kind) {
      case LayoutItem::kSkip:
      case LayoutItem::kText:
        col += static_cast<std::size_t>(it.width);
        continue;
      case LayoutItem::kSlash:
        past_slash = true;
        col = 0;
        continue;
      default:
        break;
    }
    if (it.kind == LayoutItem::kInt && it.width == 1 && !past_slash) {
      // A run of one-digit fields (the votes of a vote record) in one tight
      // loop: a digit or a blank is the whole field.
      for (; k < nitems && n < want && items[k].kind == LayoutItem::kInt && items[k].width == 1; ++k) {
        ReadField& f = out[static_cast<std::size_t>(n++)];
        f.kind = LayoutItem::kInt;
        f.col = static_cast<int>(col) + 1;
        f.width = 1;
        f.r = 0.0f;
        f.a.clear();
        const char c = col < line.size() ? line[col] : ' ';
        if (is_digit(c)) {
          f.i = c - '0';
        } else if (c == ' ') {
          f.i = 0;
        } else {
          f.i = read_int(std::string_view(&line[col], 1), where, f);
        }
        ++col;
      }
      --k;  // the outer loop steps past the run's last item
      continue;
    }
    ReadField& f = out[static_cast<std::size_t>(n++)];
    f.kind = it.kind;
    f.col = static_cast<int>(col) + 1;
    f.width = it.width;
    const std::string_view t = past_slash ? std::string_view{} : field_text(line, col, it.width);
    col += static_cast<std::size_t>(it.width);
    if (it.kind == LayoutItem::kInt) {
      f.r = 0.0f;
      f.a.clear();
      f.i = read_int(t, where, f);
    } else if (it.kind == LayoutItem::kReal) {
      f.i = 0;
      f.a.clear();
      f.r = read_real(t, it.digits, where, f);
    } else {
      f.i = 0;
      f.r = 0.0f;
      f.a.assign(t);
      f.a.append(static_cast<std::size_t>(it.width) - t.size(), ' ');
    }
  }
}

}  // namespace kestal
