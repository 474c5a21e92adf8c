// The congress table file.
#include <string>
#include <vector>

#include "input/input.hpp"
#include "input/load_support.hpp"
#include "store/store.hpp"

namespace kestal {

using loading::at;

// Reads the congress table into kcong, one row per record, and sets ncong to the number of
// records. The row is the record's position in the file, and the later loaders look up a congress
// by that row. It must run first, since they take the length of their vote records and their
// reserve sizes from these counts.
void load_congresses(Store& st, Files& files, InFile& congress) {
  static const Layout kRecord("(I3,1X,2I4)");
  std::vector<ReadField> f;
  std::string line;
  int n = 0;
  while (congress.next(line)) {
    // Tested before the record is stored, so a full table is accepted and only one record more
    // fails.
    if (n == kMaxCongress) {
      fail(at(congress) + ": the congress table holds more than " + std::to_string(kMaxCongress) +
           " records");
    }
    read_record(kRecord, line, congress.where(), f);
    ++n;
    st.kcong(n, 1) = f[0].i;
    st.kcong(n, 2) = f[1].i;
    st.kcong(n, 3) = f[2].i;
    if (f[1].i < 0 || f[1].i > kMaxRcPerCongress) {
      fail(at(congress) + ", columns 5-8: " + std::to_string(f[1].i) + " roll calls; a congress holds 0 to " +
           std::to_string(kMaxRcPerCongress));
    }
    if (f[2].i < 0 || f[2].i > kMaxLegPerCongress) {
      fail(at(congress) + ", columns 9-12: " + std::to_string(f[2].i) +
           " legislators; a congress holds 0 to " + std::to_string(kMaxLegPerCongress) +
           " (the columns of a roll-call vote record)");
    }
  }
  if (n == 0) {
    fail(congress.name() +
         ": the congress table file is empty; it needs one record per congress, "
         "record c describing congress c");
  }
  st.ncong = n;
  static const Layout kTotal("(' NUMBER OF CONGRESSES',I6)");
  files.both(write_record(kTotal, {static_cast<long long>(n)}));
}

}  // namespace kestal
