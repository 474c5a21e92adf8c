// The legislator file and the legislator vote file, read in lockstep.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "input/input.hpp"
#include "input/load_support.hpp"
#include "store/store.hpp"

namespace kestal {

using loading::at;
using loading::check_congress;
using loading::remaining_records;

void load_legislators(Store& st, Files& files, InFile& legfile, InFile& legvotes) {
  static const Layout kLeg("(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,2F7.3,I5)");
  static const Layout kVotes("(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,3600I1)");
  constexpr int kIdFields = 4 + 7 + 1 + 11;  // fields before the vote digits
  std::vector<ReadField> f, v;
  std::string line;

  set_row_widths(st);

  struct Row {
    int cong, id, state, dist, party;
    std::array<char, 7> stname;
    std::array<char, 11> vname;  // the name printed is the vote file's
    real x1, x2;
  };
  std::vector<Row> rows;
  st.lvotes.clear();
  std::int64_t announced = 0;  // the size the congress table announces
  for (int c = 1; c <= st.ncong; ++c) announced += st.kcong(c, 3) * packed_bytes(st.lwidth(c));
  st.lvotes.reserve(to_size(announced));
  std::vector<std::int64_t> off;
  int prev = 0;
  long legs = 0;
  bool votes_ended = false;
  static const Layout kMismatch[4] = {Layout("(' FATAL MISMATCH ON LEGISLATORS',3I7)"),
                                      Layout("(' MISMATCH ON STATE CODES',3I7)"),
                                      Layout("(' MISMATCH ON CONGRESSIONAL DISTRICT CODES',3I7)"),
                                      Layout("(' MISMATCH ON PARTY CODES',3I7)")};
  while (true) {
    if (!legfile.next(line)) break;
    ++legs;
    read_record(kLeg, line, legfile.where(), f);
    Row r{};
    r.cong = f[0].i;
    check_congress(st, legfile, r.cong, prev, "1-4");
    prev = r.cong;
    r.id = f[1].i;
    if (r.id < 1 || r.id > kMaxId) {
      fail(at(legfile) + ", columns 5-10: identification number " + std::to_string(r.id) + " is outside 1-" +
           std::to_string(kMaxId));
    }
    r.state = f[2].i;
    r.dist = f[3].i;
    for (int q = 0; q < 7; ++q) at0(r.stname, q) = at0(f, 4 + q).a[0];
    r.party = f[11].i;
    r.x1 = f[23].r;
    r.x2 = f[24].r;
    const int n = st.kcong(r.cong, 2);
    if (!legvotes.next(line)) {
      const long rest = remaining_records(legfile);
      files.warn("the legislator vote file " + legvotes.name() + " ends after " +
                 std::to_string(legvotes.line_no()) + " records while the legislator file " + legfile.name() +
                 " has " + std::to_string(legs + rest) + "; " + std::to_string(rows.size()) +
                 " legislator rows were read");
      votes_ended = true;
      break;
    }
    read_record(kVotes, line, legvotes.where(), v, kIdFields + n);
    const int i = size_of(rows) + 1;
    const int vid = v[1].i;
    const int got[4] = {vid, v[2].i, v[3].i, v[11].i};
    const int want[4] = {r.id, r.state, r.dist, r.party};
    for (int q = 0; q < 4; ++q) {
      if (got[q] != want[q]) {
        stop(write_record(kMismatch[q], {static_cast<long long>(i), static_cast<long long>(r.id),
                                         static_cast<long long>(vid)}));
      }
    }
    for (int q = 0; q < 11; ++q) at0(r.vname, q) = at0(v, 12 + q).a[0];
    if (st.nlegc(r.cong) == kMaxLegPerCongress) {
      fail(at(legfile) + ": congress " + std::to_string(r.cong) + " has more than " +
           std::to_string(kMaxLegPerCongress) + " legislators (the columns of a roll-call vote record)");
    }
    const std::size_t at_byte = st.lvotes.size();
    off.push_back(static_cast<std::int64_t>(at_byte));
    const int wc = st.lwidth(r.cong);
    st.lvotes.resize(at_byte + to_size(packed_bytes(wc)), 0);  // all nay
    for (int jj = 1; jj <= wc; ++jj) {
      std::uint8_t code = kVoteNay;  // beyond the digits of the record: flags 0, 0
      if (jj <= n) {
        const int digit = at0(v, kIdFields - 1 + jj).i;
        if (digit < 0 || digit > 9) {
          fail(at(legvotes) + ", column " + std::to_string(40 + jj) + ": vote '" + std::to_string(digit) +
               "' is not a digit");
        }
        code = vote_code(digit);
      }
      set_vote(st.lvotes.data() + at_byte, jj - 1, code);
    }
    rows.push_back(r);
    st.nlegc(r.cong) += 1;
  }
  if (!votes_ended) {
    const long rest = remaining_records(legvotes);
    if (rest > 0) {
      files.warn("the legislator file " + legfile.name() + " ends after " + std::to_string(legs) +
                 " records while the legislator vote file " + legvotes.name() + " has " +
                 std::to_string(legvotes.line_no()) + "; " + std::to_string(rows.size()) +
                 " legislator rows were read");
    }
  }

  const int n = size_of(rows);
  size_rows(st, n);
  for (int i = 1; i <= n; ++i) {
    const Row& r = at1(rows, i);
    st.lcong(i) = r.cong;
    st.id(i) = r.id;
    st.state(i) = r.state;
    st.dist(i) = r.dist;
    st.party(i) = r.party;
    st.stname(i) = r.stname;
    st.vname(i) = r.vname;
    st.xleg(i, 1) = r.x1;
    st.xleg(i, 2) = r.x2;
    st.lvoff(i) = at1(off, i);
  }
  build_identity_index(st);

  static const Layout kTotal("(' TOTAL LEGISLATORS 01-108',3I7)");
  files.both(write_record(kTotal, {static_cast<long long>(n)}));
  finish_loading(st);
}

}  // namespace kestal
