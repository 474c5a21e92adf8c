/*
 * Words the position of a record for error messages, counts what is left of a file by reading it
 * out, and stops the load on a congress number that cannot be used.
 */
#include "input/load_support.hpp"

namespace kestal::loading {

std::string at(const InFile& f) { return f.name() + ", line " + std::to_string(f.line_no()); }

// Leaves the file at its end, so call it only when no further record is needed.
long remaining_records(InFile& f) {
  std::string line;
  long n = 0;
  while (f.next(line)) ++n;
  return n;
}

// A repeated congress passes: after 101, another 101 is accepted but 100 fails.
void check_congress(const Store& st, const InFile& f, int c, int prev, const codec::Columns& cols) {
  if (c < 1 || c > kMaxCongress) {
    fail(at(f) + ", " + cols.text() + ": congress " + std::to_string(c) + " is outside 1-" +
         std::to_string(kMaxCongress));
  }
  if (c > st.ncong) {
    fail(at(f) + ", " + cols.text() + ": congress " + std::to_string(c) +
         " is not described by the congress table (it has " + std::to_string(st.ncong) + " records)");
  }
  if (c < prev) {
    fail(at(f) + ", " + cols.text() + ": congress " + std::to_string(c) + " follows congress " +
         std::to_string(prev) + "; the records of each congress must stand together, congresses ascending");
  }
}

}  // namespace kestal::loading
