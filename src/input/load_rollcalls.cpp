// The roll-call start-coordinate and roll-call vote files, read in lockstep.
#include <algorithm>
#include <string>
#include <vector>

#include "codec/input_records.hpp"
#include "input/input.hpp"
#include "input/load_support.hpp"
#include "store/store.hpp"

namespace kestal {

using loading::at;
using loading::check_congress;
using loading::remaining_records;

// Needs the congress table loaded first, since ncong and kcong drive both the reservation and the
// record widths. Per-roll-call values gather in local vectors because their number is known only
// when one file ends; packed votes go straight into st.rvotes.
void load_rollcalls(Store& st, Files& files, InFile& rcstart, InFile& rcvotes) {
  codec::Decoder decoder;
  codec::RollCallStart f;
  codec::RollCallVotes v;
  std::vector<int> cong, num;
  std::vector<real> s1, m1, s2, m2;
  std::vector<std::int64_t> off;
  std::vector<int> width;
  std::vector<std::uint8_t> ok;
  st.rvotes.clear();
  // The size the congress table announces (the records may hold fewer).
  std::int64_t announced = 0;
  // Only a reservation: the resize per roll call sets the real length, so a wrong announcement
  // loses no votes.
  for (int c = 1; c <= st.ncong; ++c) announced += st.kcong(c, 2) * packed_bytes(st.kcong(c, 3));
  st.rvotes.reserve(to_size(announced));
  std::string line;
  int prev = 0;
  long coords = 0;
  bool votes_ended = false;
  while (true) {
    if (!rcstart.next(line)) break;
    ++coords;
    decoder.read(line, rcstart.where(), f);
    const int c = f.congress;
    // Must come before c is used as an index into kcong and nrcc. With prev starting at 0, the
    // first record may name any described congress.
    check_congress(st, rcstart, c, prev,
                   codec::RollCallStart::format().columns(codec::RollCallStart::kCongress));
    prev = c;
    const int n = st.kcong(c, 3);
    // The coordinate record is already counted in coords but nothing of it is stored yet, so the
    // vectors stay equally long. With 10 coordinate and 7 vote records, coords is 8 here, rest is
    // 2 and 7 roll calls were kept.
    if (!rcvotes.next(line)) {
      const long rest = remaining_records(rcstart);
      files.warn("the roll-call vote file " + rcvotes.name() + " ends after " +
                 std::to_string(rcvotes.line_no()) + " records while the roll-call start-coordinate file " +
                 rcstart.name() + " has " + std::to_string(coords + rest) + "; " +
                 std::to_string(cong.size()) + " roll calls were read");
      votes_ended = true;
      break;
    }
    decoder.read(line, rcvotes.where(), v, n);
    if (st.nrcc(c) == kMaxRcPerCongress) {
      fail(at(rcstart) + ": congress " + std::to_string(c) + " has more than " +
           std::to_string(kMaxRcPerCongress) + " roll calls");
    }
    cong.push_back(c);
    num.push_back(f.number);
    s1.push_back(static_cast<real>(f.spr[0]));
    m1.push_back(static_cast<real>(f.mid[0]));
    s2.push_back(static_cast<real>(f.spr[1]));
    m2.push_back(static_cast<real>(f.mid[1]));
    // The offset is the length before growing, so each roll call starts on a byte of its own.
    const std::size_t at_byte = st.rvotes.size();
    off.push_back(static_cast<std::int64_t>(at_byte));
    width.push_back(n);
    st.rvotes.resize(at_byte + to_size(packed_bytes(n)), 0);
    int yeas = 0, nays = 0;
    for (int k = 1; k <= n; ++k) {
      // k counts from 1 for the decoded votes, while set_vote takes a position from 0.
      const std::uint8_t code = vote_code(at1(v.votes, k) - '0');  // the decoder gives digits only
      set_vote(st.rvotes.data() + at_byte, k - 1, code);
      yeas += code == kVoteYea;
      nays += code == kVoteNay;
    }
    // A roll call that is not lopsided enters the likelihood.
    const int t = yeas + nays;
    // Testing t > 0 first avoids dividing by zero when nobody voted yea or nay. With 30 yeas and
    // 70 nays the share compared is 0.3; a share equal to the limit passes. A failing roll call is
    // still stored, only flagged.
    ok.push_back(t > 0 && static_cast<ext>(std::min(yeas, nays)) / static_cast<ext>(t) >=
                              static_cast<ext>(kMinorityShare));
    st.nrcc(c) += 1;
  }
  // Skipped when the votes ran out, as that mismatch has already been reported.
  if (!votes_ended) {
    // The coordinate file ran out: say so when the vote file has more.
    const long rest = remaining_records(rcvotes);
    if (rest > 0) {
      files.warn("the roll-call start-coordinate file " + rcstart.name() + " ends after " +
                 std::to_string(coords) + " records while the roll-call vote file " + rcvotes.name() +
                 " has " + std::to_string(rcvotes.line_no()) + "; " + std::to_string(cong.size()) +
                 " roll calls were read");
    }
  }
  const int m = size_of(cong);
  // The arrays need their size before the loop fills them; m may be 0, and the loop then does
  // nothing.
  size_rollcalls(st, m);
  for (int j = 1; j <= m; ++j) {
    const std::size_t q = to_size(j - 1);
    st.rccong(j) = cong[q];
    st.rcnum(j) = num[q];
    st.spr(j, 1) = s1[q];
    st.mid(j, 1) = m1[q];
    st.spr(j, 2) = s2[q];
    st.mid(j, 2) = m2[q];
    st.rcok(j) = ok[q];
    st.rvoff(j) = off[q];
    st.rvwidth(j) = width[q];
  }
  static const Layout kTotal("(' TOTAL ROLL CALLS 01-108 ',3I7)");
  files.both(write_record(kTotal, {static_cast<long long>(m)}));
}

}  // namespace kestal
