// The legislator file and the legislator vote file, read in lockstep.
#include <algorithm>
#include <array>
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

// Reads one legislator record and one vote record at a time, checks that both name the same
// person, and packs the votes into one byte array shared by all rows. Rows collect in a local list
// and move to the store once their number is known; the packed votes go to the store at once,
// found again through an offset per row. The congress table must already be loaded, since its
// counts set the digits expected and the space per row. A file that ends early gives a warning and
// keeps the complete pairs; differing codes stop the load.
void load_legislators(Store& st, Files& files, InFile& legfile, InFile& legvotes) {
  using codec::LegislatorRecord;
  using codec::LegislatorVotes;
  const codec::RecordFormat& fmt = LegislatorRecord::format();
  codec::Decoder decoder;
  LegislatorRecord f;
  LegislatorVotes v;
  std::string line;

  // Must precede the first use of lwidth, both in the size estimate and in the packing of each
  // row.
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
  // Only a reservation that avoids repeated growth; the real size follows the rows read, so a
  // wrong count in the table does no harm here.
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
    // Counts legislator records read, while rows counts complete pairs; the two differ by one when
    // the vote file ends first.
    ++legs;
    decoder.read(line, legfile.where(), f);
    Row r{};
    r.cong = f.ident.congress;
    check_congress(st, legfile, r.cong, prev, fmt.columns(LegislatorRecord::kCongress));
    prev = r.cong;
    r.id = f.ident.id;
    if (r.id < 1 || r.id > kMaxId) {
      fail(at(legfile) + ", " + fmt.columns(LegislatorRecord::kId).text() + ": identification number " +
           std::to_string(r.id) + " is outside 1-" + std::to_string(kMaxId));
    }
    r.state = f.ident.state;
    r.dist = f.ident.district;
    for (int q = 0; q < 7; ++q) at0(r.stname, q) = at0(f.ident.stname, q);
    r.party = f.ident.party;
    r.x1 = static_cast<real>(f.x[0]);
    r.x2 = static_cast<real>(f.x[1]);
    const int n = st.kcong(r.cong, 2);
    if (!legvotes.next(line)) {
      // With 10 legislator records and 7 vote records, the eighth finds no partner: legs is 8, the
      // rest is 2, so the warning gives 10 records and 7 rows read.
      const long rest = remaining_records(legfile);
      files.warn("the legislator vote file " + legvotes.name() + " ends after " +
                 std::to_string(legvotes.line_no()) + " records while the legislator file " + legfile.name() +
                 " has " + std::to_string(legs + rest) + "; " + std::to_string(rows.size()) +
                 " legislator rows were read");
      votes_ended = true;
      break;
    }
    // The vote record has no length of its own to go by; the decoder is given the roll-call count
    // of this congress from the table.
    decoder.read(line, legvotes.where(), v, n);
    const int i = size_of(rows) + 1;
    const int vid = v.ident.id;
    // Compared in the order of kMismatch, so a wrong id is reported before the state, district or
    // party differences it would bring along.
    const int got[4] = {vid, v.ident.state, v.ident.district, v.ident.party};
    const int want[4] = {r.id, r.state, r.dist, r.party};
    for (int q = 0; q < 4; ++q) {
      if (got[q] != want[q]) {
        stop(write_record(kMismatch[q], {static_cast<long long>(i), static_cast<long long>(r.id),
                                         static_cast<long long>(vid)}));
      }
    }
    for (int q = 0; q < 11; ++q) at0(r.vname, q) = at0(v.ident.name, q);
    if (st.nlegc(r.cong) == kMaxLegPerCongress) {
      fail(at(legfile) + ": congress " + std::to_string(r.cong) + " has more than " +
           std::to_string(kMaxLegPerCongress) + " legislators (the columns of a roll-call vote record)");
    }
    // The end of the array before it grows is where this row begins. An offset is kept rather than
    // a pointer, because resize may move the bytes.
    const std::size_t at_byte = st.lvotes.size();
    off.push_back(static_cast<std::int64_t>(at_byte));
    const int wc = st.lwidth(r.cong);
    st.lvotes.resize(at_byte + to_size(packed_bytes(wc)), 0);  // all nay
    for (int jj = 1; jj <= wc; ++jj) {
      std::uint8_t code = kVoteNay;                           // beyond the digits of the record: flags 0, 0
      // Digits count from 1 and packed slots from 0, so digit jj lands in slot jj - 1. Slots from
      // n + 1 up to the row width stay nay.
      if (jj <= n) code = vote_code(at1(v.votes, jj) - '0');  // the decoder gives digits only
      set_vote(st.lvotes.data() + at_byte, jj - 1, code);
    }
    rows.push_back(r);
    st.nlegc(r.cong) += 1;
  }
  // If the vote file ended first, the shortfall has already been reported; otherwise leftover vote
  // records mean the legislator file was the shorter one.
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
    // off gained one entry for each row pushed, so the same index finds the votes that belong to
    // the row.
    st.lvoff(i) = at1(off, i);
  }
  // Needs the row table filled, so it stays after the copy loop.
  build_identity_index(st);

  static const Layout kTotal("(' TOTAL LEGISLATORS 01-108',3I7)");
  files.both(write_record(kTotal, {static_cast<long long>(n)}));
  finish_loading(st);
}

}  // namespace kestal
