// libFuzzer target: the import of one byte string. Its first byte chooses
// the options (bit 0 --chamber Senate, bit 1 --with-president, bit 2
// --encoding latin1, bit 3 a second votes table: the votes part given twice,
// bit 4 --chambers House,Senate in place of --chamber);
// the rest holds a members table, a votes table and a vote matrix, in this
// order, separated by the byte 0x1E. The tables are written into a scratch
// directory and read by the import's own reader: the members and votes
// tables together, then the matrix alone. A stop (which throws) ends a
// reading; a reading that succeeds must give a legislature within the
// limits of the input files, whose start coordinates lie in the unit
// circle.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "import/import.hpp"
#include "records/records.hpp"
#include "store/store.hpp"

namespace {

using kestal::fuzz::check;
using kestal::fuzz::put;

using namespace kestal;

void read_and_check(const import::ImportOptions& opt) {
  import::ReadResult r;
  try {
    r = import::read_tables(opt);
  } catch (const Stop& s) {  // ImportError is a Stop
    check(!s.message.empty());
    return;
  }
  int prev = 0;
  std::size_t members = 0;
  for (const import::Congress& g : r.leg.congresses) {
    check(g.number > prev && g.number >= opt.first && g.number <= opt.last);
    prev = g.number;
    check(!g.members.empty() && g.members.size() <= static_cast<std::size_t>(kMaxLegPerCongress));
    check(g.rollnumbers.size() <= static_cast<std::size_t>(kMaxRcPerCongress));
    check(g.digits.size() == g.members.size() * g.rollnumbers.size());
    // Two chambers: every roll call has its chamber, the House's first.
    check(g.rc_chamber.size() == (opt.two_chambers ? g.rollnumbers.size() : 0));
    for (std::size_t jj = 1; jj < g.rc_chamber.size(); ++jj) check(g.rc_chamber[jj - 1] <= g.rc_chamber[jj]);
    for (const char d : g.digits) check(d >= '0' && d <= '9');
    for (const import::Member& m : g.members) {
      check(m.id >= 1 && m.id <= kMaxId && m.name.size() == 11 && m.stname.size() == 7);
      check(m.state >= 0 && m.state <= 999 && m.district >= 0 && m.district <= 99);
    }
    members += g.members.size();
  }
  // The eigen-decompositions cost; small legislatures only.
  if (members > 64) return;
  const auto x = import::start_coordinates(r.leg, 2, import::Orientation{});
  check(x.size() == r.leg.congresses.size());
  for (std::size_t g = 0; g < x.size(); ++g) {
    check(x[g].size() == r.leg.congresses[g].members.size());
    for (const auto& p : x[g])
      check(std::isfinite(p[0]) && std::isfinite(p[1]) && std::hypot(p[0], p[1]) <= 0.9001);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kestal::fuzz::enter_scratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned flags = data[0];
  const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string_view> parts = kestal::fuzz::split_parts(all, 3);
  put("m.csv", parts[0]);
  put("v.csv", parts[1]);
  put("x.csv", parts[2]);
  import::ImportOptions opt;
  if (flags & 16)
    opt.two_chambers = true;
  else if (flags & 1)
    opt.chamber = "Senate";
  opt.with_president = (flags & 2) != 0;
  opt.latin1 = (flags & 4) != 0;
  opt.members = {"m.csv"};
  opt.votes = {"v.csv"};
  if (flags & 8) opt.votes.push_back("v.csv");
  read_and_check(opt);
  opt.members.clear();
  opt.votes.clear();
  opt.matrix = {"x.csv"};
  read_and_check(opt);
  return 0;
}
