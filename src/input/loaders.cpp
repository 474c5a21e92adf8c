#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "input/input.hpp"
#include "store/store.hpp"

namespace kestal {

namespace {

std::string at(const InFile& f) { return f.name() + ", line " + std::to_string(f.line_no()); }

void both(Files& files, const std::string& text) {
  files.console.line(text);
  files.log.line(text);
}

// Counts the records left in a file (after the other file of its pair ran out).
long remaining_records(InFile& f) {
  std::string line;
  long n = 0;
  while (f.next(line)) ++n;
  return n;
}

// The congress of a record must lie in 1..200, be described by the congress
// table, and not go back to an earlier congress (each congress's records
// stand together, congresses ascending).
void check_congress(const Store& st, const InFile& f, int c, int prev, const char* what) {
  if (c < 1 || c > kMaxCongress) {
    fail(at(f) + ", columns " + std::string(what) + ": congress " + std::to_string(c) +
         " is outside 1-" + std::to_string(kMaxCongress));
  }
  if (c > st.ncong) {
    fail(at(f) + ", columns " + std::string(what) + ": congress " + std::to_string(c) +
         " is not described by the congress table (it has " + std::to_string(st.ncong) +
         " records)");
  }
  if (c < prev) {
    fail(at(f) + ", columns " + std::string(what) + ": congress " + std::to_string(c) +
         " follows congress " + std::to_string(prev) +
         "; the records of each congress must stand together, congresses ascending");
  }
}

}  // namespace

void load_congresses(Store& st, Files& files, InFile& congress) {
  static const Layout kRecord("(I3,1X,2I4)");
  std::vector<ReadField> f;
  std::string line;
  int n = 0;
  while (congress.next(line)) {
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
      fail(at(congress) + ", columns 5-8: " + std::to_string(f[1].i) +
           " roll calls; a congress holds 0 to " + std::to_string(kMaxRcPerCongress));
    }
    if (f[2].i < 0 || f[2].i > kMaxLegPerCongress) {
      fail(at(congress) + ", columns 9-12: " + std::to_string(f[2].i) +
           " legislators; a congress holds 0 to " + std::to_string(kMaxLegPerCongress) +
           " (the columns of a roll-call vote record)");
    }
  }
  if (n == 0) {
    fail(congress.name() + ": the congress table file is empty; it needs one record per congress, "
         "record c describing congress c");
  }
  st.ncong = n;
  static const Layout kTotal("(' NUMBER OF CONGRESSES',I6)");
  both(files, write_record(kTotal, {static_cast<long long>(n)}));
}

void load_rollcalls(Store& st, Files& files, InFile& rcstart, InFile& rcvotes) {
  static const Layout kCoord("(I3,I5,4F7.3)");
  static const Layout kVotes("(I4,I5,1X,600I1)");
  std::vector<ReadField> f, v;
  std::vector<int> cong, num;
  std::vector<real> s1, m1, s2, m2;
  std::vector<std::int64_t> off;
  std::vector<int> width;
  std::vector<std::uint8_t> ok;
  st.rvotes.clear();
  // The size the congress table announces (the records may hold fewer).
  std::int64_t announced = 0;
  for (int c = 1; c <= st.ncong; ++c) announced += st.kcong(c, 2) * packed_bytes(st.kcong(c, 3));
  st.rvotes.reserve(static_cast<std::size_t>(announced));
  std::string line;
  int prev = 0;
  long coords = 0;
  bool votes_ended = false;
  while (true) {
    if (!rcstart.next(line)) break;
    ++coords;
    read_record(kCoord, line, rcstart.where(), f);
    const int c = f[0].i;
    check_congress(st, rcstart, c, prev, "1-3");
    prev = c;
    const int n = st.kcong(c, 3);
    if (!rcvotes.next(line)) {
      const long rest = remaining_records(rcstart);
      warn("the roll-call vote file " + rcvotes.name() + " ends after " +
           std::to_string(rcvotes.line_no()) + " records while the roll-call start-coordinate file " +
           rcstart.name() + " has " + std::to_string(coords + rest) + "; " +
           std::to_string(cong.size()) + " roll calls were read");
      votes_ended = true;
      break;
    }
    read_record(kVotes, line, rcvotes.where(), v, 2 + n);
    if (st.nrcc(c) == kMaxRcPerCongress) {
      fail(at(rcstart) + ": congress " + std::to_string(c) + " has more than " +
           std::to_string(kMaxRcPerCongress) + " roll calls");
    }
    cong.push_back(c);
    num.push_back(f[1].i);
    s1.push_back(f[2].r);
    m1.push_back(f[3].r);
    s2.push_back(f[4].r);
    m2.push_back(f[5].r);
    const std::size_t at_byte = st.rvotes.size();
    off.push_back(static_cast<std::int64_t>(at_byte));
    width.push_back(n);
    st.rvotes.resize(at_byte + static_cast<std::size_t>(packed_bytes(n)), 0);
    int yeas = 0, nays = 0;
    for (int k = 1; k <= n; ++k) {
      const int digit = v[static_cast<std::size_t>(1 + k)].i;
      if (digit < 0 || digit > 9) {
        fail(at(rcvotes) + ", column " + std::to_string(10 + k) + ": vote '" +
             std::to_string(digit) + "' is not a digit");
      }
      const std::uint8_t code = vote_code(digit);
      set_vote(st.rvotes.data() + at_byte, k - 1, code);
      yeas += code == kVoteYea;
      nays += code == kVoteNay;
    }
    // A roll call that is not lopsided enters the likelihood.
    const int t = yeas + nays;
    ok.push_back(t > 0 && static_cast<ext>(std::min(yeas, nays)) / static_cast<ext>(t) >=
                              static_cast<ext>(kMinorityShare));
    st.nrcc(c) += 1;
  }
  if (!votes_ended) {
    // The coordinate file ran out: say so when the vote file has more.
    const long rest = remaining_records(rcvotes);
    if (rest > 0) {
      warn("the roll-call start-coordinate file " + rcstart.name() + " ends after " +
           std::to_string(coords) + " records while the roll-call vote file " + rcvotes.name() +
           " has " + std::to_string(rcvotes.line_no()) + "; " + std::to_string(cong.size()) +
           " roll calls were read");
    }
  }
  const int m = static_cast<int>(cong.size());
  size_rollcalls(st, m);
  for (int j = 1; j <= m; ++j) {
    const std::size_t q = static_cast<std::size_t>(j - 1);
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
  both(files, write_record(kTotal, {static_cast<long long>(m)}));
}

void load_legislators(Store& st, Files& files, InFile& legfile, InFile& legvotes) {
  static const Layout kLeg("(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,2F7.3,I5)");
  static const Layout kVotes("(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,3600I1)");
  constexpr int kIdFields = 4 + 7 + 1 + 11;  // fields before the vote digits
  std::vector<ReadField> f, v;
  std::string line;

  for (int c = 1; c <= kMaxCongress; ++c) {
    st.lwidth_[static_cast<std::size_t>(c)] = std::max(st.kcong(c, 2), st.nrcc(c));
  }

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
  st.lvotes.reserve(static_cast<std::size_t>(announced));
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
      fail(at(legfile) + ", columns 5-10: identification number " + std::to_string(r.id) +
           " is outside 1-" + std::to_string(kMaxId));
    }
    r.state = f[2].i;
    r.dist = f[3].i;
    for (int q = 0; q < 7; ++q) r.stname[static_cast<std::size_t>(q)] = f[static_cast<std::size_t>(4 + q)].a[0];
    r.party = f[11].i;
    r.x1 = f[23].r;
    r.x2 = f[24].r;
    const int n = st.kcong(r.cong, 2);
    if (!legvotes.next(line)) {
      const long rest = remaining_records(legfile);
      warn("the legislator vote file " + legvotes.name() + " ends after " +
           std::to_string(legvotes.line_no()) + " records while the legislator file " +
           legfile.name() + " has " + std::to_string(legs + rest) + "; " +
           std::to_string(rows.size()) + " legislator rows were read");
      votes_ended = true;
      break;
    }
    read_record(kVotes, line, legvotes.where(), v, kIdFields + n);
    const int i = static_cast<int>(rows.size()) + 1;
    const int vid = v[1].i;
    const int got[4] = {vid, v[2].i, v[3].i, v[11].i};
    const int want[4] = {r.id, r.state, r.dist, r.party};
    for (int q = 0; q < 4; ++q) {
      if (got[q] != want[q]) {
        stop(write_record(kMismatch[q], {static_cast<long long>(i), static_cast<long long>(r.id),
                                          static_cast<long long>(vid)}));
      }
    }
    for (int q = 0; q < 11; ++q) r.vname[static_cast<std::size_t>(q)] = v[static_cast<std::size_t>(12 + q)].a[0];
    if (st.nlegc(r.cong) == kMaxLegPerCongress) {
      fail(at(legfile) + ": congress " + std::to_string(r.cong) + " has more than " +
           std::to_string(kMaxLegPerCongress) +
           " legislators (the columns of a roll-call vote record)");
    }
    const std::size_t at_byte = st.lvotes.size();
    off.push_back(static_cast<std::int64_t>(at_byte));
    const int wc = st.lwidth(r.cong);
    st.lvotes.resize(at_byte + static_cast<std::size_t>(packed_bytes(wc)), 0);  // all nay
    for (int jj = 1; jj <= wc; ++jj) {
      std::uint8_t code = kVoteNay;  // beyond the digits of the record: flags 0, 0
      if (jj <= n) {
        const int digit = v[static_cast<std::size_t>(kIdFields - 1 + jj)].i;
        if (digit < 0 || digit > 9) {
          fail(at(legvotes) + ", column " + std::to_string(40 + jj) + ": vote '" +
               std::to_string(digit) + "' is not a digit");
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
      warn("the legislator file " + legfile.name() + " ends after " + std::to_string(legs) +
           " records while the legislator vote file " + legvotes.name() + " has " +
           std::to_string(legvotes.line_no()) + "; " + std::to_string(rows.size()) +
           " legislator rows were read");
    }
  }

  const int n = static_cast<int>(rows.size());
  size_rows(st, n);
  for (int i = 1; i <= n; ++i) {
    const Row& r = rows[static_cast<std::size_t>(i - 1)];
    st.lcong(i) = r.cong;
    st.id(i) = r.id;
    st.state(i) = r.state;
    st.dist(i) = r.dist;
    st.party(i) = r.party;
    st.stname(i) = r.stname;
    st.vname(i) = r.vname;
    st.xleg(i, 1) = r.x1;
    st.xleg(i, 2) = r.x2;
    st.lvoff(i) = off[static_cast<std::size_t>(i - 1)];
  }
  build_identity_index(st);

  static const Layout kTotal("(' TOTAL LEGISLATORS 01-108',3I7)");
  both(files, write_record(kTotal, {static_cast<long long>(n)}));
  finish_loading(st);
}

static void check_service(const Store& st) {
  // The legislator estimation holds at most 99 served congresses per legislator.
  for (int u = 1; u <= st.nuid; ++u) {
    int nserv = 0;
    for (int c = std::max(st.nfirst, 1); c <= std::min(st.nlast, st.maxcong); ++c)
      nserv += st.rowof_(c, u) != 0;
    if (nserv > kMaxServed) {
      int idv = 0;
      for (int i = 1; i <= st.nlegtot && idv == 0; ++i)
        if (st.uid_of(st.id(i)) == u) idv = st.id(i);
      fail("legislator " + std::to_string(idv) + " serves " + std::to_string(nserv) +
           " congresses in " + std::to_string(st.nfirst) + "-" + std::to_string(st.nlast) +
           "; a time path holds at most " + std::to_string(kMaxServed));
    }
  }
}

// The congresses estimated must hold legislator rows: a range without any
// would run every pass on nothing and end as if it had estimated something.
// A range that runs past the last congress of the data is worth a warning.
static void check_range(const Store& st, const InFile& legfile) {
  int rows = 0;
  for (int i = 1; i <= st.nlegtot; ++i) rows += st.lcong(i) >= st.nfirst && st.lcong(i) <= st.nlast;
  const std::string range = std::to_string(st.nfirst) + "-" + std::to_string(st.nlast);
  // Rows stand in ascending congress order, so the data ends at the last row.
  const int last = st.nlegtot > 0 ? st.lcong(st.nlegtot) : 0;
  if (rows == 0) {
    std::string held = "none";
    if (st.nlegtot > 0) held = "rows of congresses " + std::to_string(st.lcong(1)) + "-" + std::to_string(last);
    fail("KESTALSTART.DAT, line 9, columns 11-20: the congresses estimated, " + range +
         ", hold no legislator row (the legislator file " + legfile.name() + " holds " + held + ")");
  }
  if (st.nlast > last) {
    warn("KESTALSTART.DAT, line 9, columns 16-20: the congresses estimated, " + range +
         ", run past the data: the legislator file " + legfile.name() + " ends at congress " +
         std::to_string(last));
  }
}

void load_all(Store& st, Files& files, InputFiles& in) {
  load_congresses(st, files, in.congress);
  load_rollcalls(st, files, in.rcstart, in.rcvotes);
  load_legislators(st, files, in.legfile, in.legvotes);
  check_range(st, in.legfile);
  check_service(st);
  const std::size_t n = static_cast<std::size_t>(st.nlegtot);
  for (const std::string& w : start_coordinate_warnings(
           st.ns, st.nfirst, st.nlast, {st.lcong.data(), n}, {st.id.data(), n}, {st.xleg.col(1), n},
           {st.xleg.col(2), n}))
    warn(w);
}

}  // namespace kestal
