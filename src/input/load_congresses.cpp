// The congress table file.
#include <string>
#include <vector>

#include "codec/input_records.hpp"
#include "input/input.hpp"
#include "input/load_support.hpp"
#include "store/store.hpp"

namespace kestal {

using loading::at;

// Reads the congress table one record at a time into kcong and sets ncong, the number of
// congresses. The row is the record's position in the file, and the roll-call and legislator
// counts stored there give load_legislators its record widths and expected sizes, so this load has
// to come first.
void load_congresses(Store& st, Files& files, InFile& congress) {
  using codec::CongressRecord;
  const codec::RecordFormat& fmt = CongressRecord::format();
  codec::Decoder decoder;
  CongressRecord r;
  std::string line;
  int n = 0;
  while (congress.next(line)) {
    // Tested before n grows, so a record too many is reported before it could be stored beyond the
    // last row of kcong.
    if (n == kMaxCongress) {
      fail(at(congress) + ": the congress table holds more than " + std::to_string(kMaxCongress) +
           " records");
    }
    decoder.read(line, congress.where(), r);
    ++n;
    st.kcong(n, 1) = r.congress;
    st.kcong(n, 2) = r.rollcalls;
    st.kcong(n, 3) = r.legislators;
    // Zero is valid: write_input gives a congress that was not imported zero roll calls and zero
    // legislators.
    if (r.rollcalls < 0 || r.rollcalls > kMaxRcPerCongress) {
      fail(at(congress) + ", " + fmt.columns(CongressRecord::kRollcalls).text() + ": " +
           std::to_string(r.rollcalls) + " roll calls; a congress holds 0 to " +
           std::to_string(kMaxRcPerCongress));
    }
    if (r.legislators < 0 || r.legislators > kMaxLegPerCongress) {
      fail(at(congress) + ", " + fmt.columns(CongressRecord::kLegislators).text() + ": " +
           std::to_string(r.legislators) + " legislators; a congress holds 0 to " +
           std::to_string(kMaxLegPerCongress) + " (the columns of a roll-call vote record)");
    }
  }
  if (n == 0) {
    fail(congress.name() +
         ": the congress table file is empty; it needs one record per congress, "
         "record c describing congress c");
  }
  // Set only after the whole file has been read, so ncong counts complete records.
  st.ncong = n;
  static const Layout kTotal("(' NUMBER OF CONGRESSES',I6)");
  files.both(write_record(kTotal, {static_cast<long long>(n)}));
}

}  // namespace kestal
