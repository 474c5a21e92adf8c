// libFuzzer target: the whole load of a five-file input from one byte
// string. The input holds the congress table, the roll-call start
// coordinates, the roll-call votes, the legislator file and the legislator
// votes, in this order, separated by the byte 0x1E; an optional sixth part
// replaces control lines 8-10 (title, run parameters, weights). The files are
// written into a scratch directory and read by the program's own start-up
// and loaders; a stop (which throws) ends the input. A load that
// succeeds must leave a store that holds together.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "control/control.hpp"
#include "fuzz_support.hpp"
#include "input/input.hpp"
#include "records/records.hpp"
#include "store/store.hpp"

namespace {

using kestal::fuzz::check;
using kestal::fuzz::put;

using namespace kestal;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kestal::fuzz::enter_scratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> parts = kestal::fuzz::split_parts(all, 6);
  static const char* const kNames[5] = {"CONGRESS.DAT", "RCSTART.DAT", "RCVOTES.DAT", "LEGSTART.DAT",
                                        "LEGVOTES.DAT"};
  for (int k = 0; k < 5; ++k) put(kNames[k], parts[static_cast<std::size_t>(k)]);
  std::string control =
      "RCSTART.DAT\nRCRESULT.DAT\nLEGSTART.DAT\nLEGRESULT.DAT\nCONGRESS.DAT\nLEGVOTES.DAT\nRCVOTES.DAT\n";
  if (parts[5].empty())
    control += "FUZZ\n    2    1    1  200    2    1\n  5.0000  0.5000\n";
  else
    control += parts[5];
  put("KESTALSTART.DAT", control);

  static Store st;
  static Files files;
  st = Store();
  files.console.open_memory();
  files.log.open_memory();
  try {
    InputFiles in;
    Clock start;
    startup(st, files, in, start);
    init_store(st);  // the normal tables are not built: the loaders do not use them
    load_all(st, files, in);
  } catch (const Stop& s) {
    check(!s.message.empty());
    return 0;
  }
  // The loaded store: rows and roll calls in ascending congress order within
  // 1-200, per-congress counts summing to the totals, within the caps.
  int rows = 0, rcs = 0;
  for (int c = 1; c <= kMaxCongress; ++c) {
    check(st.nlegc(c) >= 0 && st.nlegc(c) <= kMaxLegPerCongress);
    check(st.nrcc(c) >= 0 && st.nrcc(c) <= kMaxRcPerCongress);
    rows += st.nlegc(c);
    rcs += st.nrcc(c);
  }
  check(rows == st.nlegtot && rcs == st.nrctot);
  for (int i = 1; i <= st.nlegtot; ++i) {
    check(st.lcong(i) >= 1 && st.lcong(i) <= st.ncong);
    check(i == 1 || st.lcong(i) >= st.lcong(i - 1));
    check(st.rowof(st.id(i), st.lcong(i)) >= 1);
  }
  for (int j = 1; j <= st.nrctot; ++j) check(j == 1 || st.rccong(j) >= st.rccong(j - 1));
  return 0;
}
