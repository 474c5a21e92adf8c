// The fields of the tidy CSV files: single- and double-precision values and
// text, as RFC 4180 and UTF-8 ask.
#include <csv.h>

#include <cmath>
#include <cstdio>

#include "csv/csv_reader.hpp"
#include "results/format.hpp"

namespace kestal {

std::string csv_real(real v) {
  if (!std::isfinite(v)) return "NA";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

std::string csv_double(ext v) {
  if (!std::isfinite(v)) return "NA";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string csv_text(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  std::string clean;
  clean.reserve(s.size());
  for (std::size_t k = 0; k < s.size();) {
    // A length of 0 marks a byte that starts no valid sequence. Stepping one byte past it keeps
    // the loop moving and gives one U+FFFD for each such byte.
    const std::size_t n = utf8_length(s, k);
    if (n == 0) {
      clean += "\xEF\xBF\xBD";
      ++k;
    } else {
      clean.append(s.substr(k, n));
      k += n;
    }
  }
  if (clean.find_first_of(",\"\r\n") == std::string::npos) return clean;
  // The worst case is text made of quotes alone: each is doubled and two enclose the field. For
  // a"b the buffer is 8 bytes, csv_write returns 6, and resize cuts the rest.
  std::string out(2 * clean.size() + 2, '\0');
  out.resize(csv_write(out.data(), out.size(), clean.data(), clean.size()));
  return out;
}

}  // namespace kestal
