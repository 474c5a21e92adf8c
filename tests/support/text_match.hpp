// Plain string matching for the tests, instead of <regex> (whose GCC build
// warns by the hundred under the sanitizers): a wildcard search for the
// expected messages, and the time-of-day lines of a run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestal::testing {

namespace detail {

// Does pattern p match at the start of t? '*' stands for any run of
// characters within one line; with `to_end` the match must end where t does.
inline bool match_here(std::string_view t, std::string_view p, bool to_end) {
  while (!p.empty() && p.front() != '*') {
    if (t.empty() || t.front() != p.front()) return false;
    t.remove_prefix(1);
    p.remove_prefix(1);
  }
  if (p.empty()) return !to_end || t.empty();
  for (std::size_t k = 0;; ++k) {
    if (match_here(t.substr(k), p.substr(1), to_end)) return true;
    if (k == t.size() || t[k] == '\n') return false;
  }
}

}  // namespace detail

// Whether `pattern` occurs in `text`: every character stands for itself but
// '*' (any run of characters within a line), a leading '^' (the match starts
// where the text does) and a trailing '$' (it ends where the text does).
inline bool wildcard_search(std::string_view text, std::string_view pattern) {
  const bool at_start = !pattern.empty() && pattern.front() == '^';
  if (at_start) pattern.remove_prefix(1);
  const bool to_end = !pattern.empty() && pattern.back() == '$';
  if (to_end) pattern.remove_suffix(1);
  if (at_start) return detail::match_here(text, pattern, to_end);
  for (std::size_t k = 0; k <= text.size(); ++k)
    if (detail::match_here(text.substr(k), pattern, to_end)) return true;
  return false;
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A time of day as the run log writes it: four groups of two digits and a
// point ("14.05.33.12.").
inline bool is_clock(std::string_view s) {
  if (s.size() != 12) return false;
  for (std::size_t g = 0; g < 4; ++g)
    if (!is_digit(s[3 * g]) || !is_digit(s[3 * g + 1]) || s[3 * g + 2] != '.') return false;
  return true;
}

// The start-time line (22 blanks and the clock) of the run log and the
// console.
inline bool is_start_time_line(std::string_view l) {
  return l.size() > 22 && l.substr(0, 22) == std::string(22, ' ') && is_clock(l.substr(22));
}

// The elapsed-time line (" ELAPSED TIME OF JOB  " and the clock).
inline bool is_end_time_line(std::string_view l) {
  constexpr std::string_view kLead = " ELAPSED TIME OF JOB  ";
  return l.substr(0, kLead.size()) == kLead && is_clock(l.substr(kLead.size()));
}

// Either of the two lines that differ from run to run.
inline bool is_time_line(std::string_view l) { return is_start_time_line(l) || is_end_time_line(l); }

// `text` with every time line replaced by `mask`.
inline std::string mask_time_lines(std::string_view text, std::string_view mask) {
  std::string out;
  std::size_t b = 0;
  while (b < text.size()) {
    std::size_t e = text.find('\n', b);
    if (e == std::string_view::npos) e = text.size();
    const std::string_view l = text.substr(b, e - b);
    out += is_time_line(l) ? mask : l;
    if (e < text.size()) out += '\n';
    b = e + 1;
  }
  return out;
}

}  // namespace kestal::testing
