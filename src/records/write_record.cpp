// write_record: the one encoder of fixed-column output fields.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/layout.hpp"
#include "store/precision.hpp"

namespace kestal {
namespace {

[[noreturn]] void misuse(const Layout& layout, const char* what) {
  std::fprintf(stderr, "kestal: write_record with layout \"%s\": %s\n", layout.spec().c_str(), what);
  std::abort();
}

void asterisks(std::string& out, int w) { out.append(static_cast<std::size_t>(w), '*'); }

// Iw and Iw.m: right-aligned, at least m digits (zero-padded).
void put_int(std::string& out, long long x, const LayoutItem& item) {
  const int w = item.width;
  const int m = item.digits;
  char digits[24];
  const bool neg = x < 0;
  const unsigned long long mag =
      neg ? 0ULL - static_cast<unsigned long long>(x) : static_cast<unsigned long long>(x);
  const auto res = std::to_chars(digits, digits + sizeof digits, mag);
  const int nd = static_cast<int>(res.ptr - digits);
  const int zeros = m > nd ? m - nd : 0;
  const int total = (neg ? 1 : 0) + zeros + nd;
  if (total > w) return asterisks(out, w);
  out.append(static_cast<std::size_t>(w - total), ' ');
  if (neg) out += '-';
  out.append(static_cast<std::size_t>(zeros), '0');
  out.append(digits, static_cast<std::size_t>(nd));
}

// Fw.d: the exact binary value rounded to d decimals, ties to even (the C
// library's "%.*f"), without the minus sign of a value that rounds to zero,
// with the leading zero of a value below 1 dropped only when the field would
// otherwise overflow.
void put_real(std::string& out, ext x, int w, int d) {
  // No field is anywhere near 300 columns wide, so such a value cannot fit;
  // the bound also keeps the formatting buffer small.
  if (!std::isfinite(x) || std::fabs(x) >= 1e300) return asterisks(out, w);
  char buf[400];
  int len = std::snprintf(buf, sizeof buf, "%.*f", d, x);
  if (d == 0) buf[len++] = '.';  // Fw.0 still shows its decimal point
  char* s = buf;
  if (s[0] == '-') {
    bool zero = true;
    for (int k = 1; k < len; ++k) {
      if (s[k] != '0' && s[k] != '.') {
        zero = false;
        break;
      }
    }
    if (zero) {  // negative zero and values that round to zero: no sign
      ++s;
      --len;
    }
  }
  if (len > w) {
    if (s[0] == '0' && s[1] == '.') {
      ++s;
      --len;
    } else if (s[0] == '-' && s[1] == '0' && s[2] == '.') {
      s[1] = '-';
      ++s;
      --len;
    }
  }
  if (len > w) return asterisks(out, w);
  out.append(static_cast<std::size_t>(w - len), ' ');
  out.append(s, static_cast<std::size_t>(len));
}

// Aw for a string meeting one item of width w: the first w characters, or
// the string right-aligned when it is shorter.
void put_chars(std::string& out, std::string_view s, int w) {
  const std::size_t uw = static_cast<std::size_t>(w);
  if (s.size() >= uw) {
    out.append(s.substr(0, uw));
  } else {
    out.append(uw - s.size(), ' ');
    out.append(s);
  }
}

}  // namespace

std::string write_record(const Layout& layout, std::span<const OutValue> values) {
  const std::vector<LayoutItem>& items = layout.items();
  std::string out;
  std::size_t v = 0;
  std::size_t pending = 0;  // blanks of nX, written only if something follows on the line
  for (std::size_t k = 0; k < items.size(); ++k) {
    const LayoutItem& it = items[k];
    switch (it.kind) {
      case LayoutItem::kSkip:
        pending += static_cast<std::size_t>(it.width);
        continue;
      case LayoutItem::kSlash:
        out += '\n';
        pending = 0;
        continue;
      case LayoutItem::kText:
        out.append(pending, ' ');
        pending = 0;
        out += it.text;
        continue;
      default:
        break;
    }
    if (v == values.size()) return out;  // no value for this field: the line ends
    out.append(pending, ' ');
    pending = 0;
    const OutValue& val = values[v++];
    if (it.kind == LayoutItem::kInt) {
      if (const long long* p = std::get_if<long long>(&val)) {
        put_int(out, *p, it);
      } else {
        misuse(layout, "integer field given a non-integer value");
      }
    } else if (it.kind == LayoutItem::kReal) {
      if (const double* p = std::get_if<double>(&val)) {
        put_real(out, *p, it.width, it.digits);
      } else if (const long long* q = std::get_if<long long>(&val)) {
        put_real(out, static_cast<ext>(*q), it.width, it.digits);
      } else {
        misuse(layout, "real field given a string");
      }
    } else {
      const std::string_view* p = std::get_if<std::string_view>(&val);
      if (!p) misuse(layout, "character field given a number");
      if (it.width == 1 && p->size() > 1) {
        // One string spread over consecutive A1 items ("7A1" takes a state name).
        for (std::size_t c = 0; c < p->size(); ++c) {
          if (c > 0) {
            ++k;
            if (k >= items.size() || items[k].kind != LayoutItem::kChar || items[k].width != 1)
              misuse(layout, "string longer than its run of A1 fields");
          }
          out += (*p)[c];
        }
      } else {
        put_chars(out, *p, it.width);
      }
    }
    if (v == values.size()) {
      // The line ends after the last value and any text directly after it.
      while (k + 1 < items.size() && items[k + 1].kind == LayoutItem::kText) out += items[++k].text;
      return out;
    }
  }
  if (v < values.size()) misuse(layout, "more values than fields");
  return out;
}

}  // namespace kestal
