/*
 * Sizes the store's tables, numbers the legislators and, once the votes are read, turns the
 * row-wise legislator flags into a second copy laid out by roll call. The counts per congress
 * drive the rest: widths and offsets are derived from them, and the comparison and the copy
 * address votes through those. So set_row_widths() must have run before finish_loading(), which
 * sets the offsets itself.
 */
#include "store/store.hpp"

#include <algorithm>

namespace kestal {

void size_rollcalls(Store& st, int m) {
  st.nrctot = m;
  st.rccong.assign(m);
  st.rcnum.assign(m);
  st.spr.assign(m, 2);
  st.mid.assign(m, 2);
  st.rcok.assign(m);
  st.rvoff.assign(m);
  st.rvwidth.assign(m);
}

void size_rows(Store& st, int n) {
  st.nlegtot = n;
  st.lcong.assign(n);
  st.id.assign(n);
  st.state.assign(n);
  st.dist.assign(n);
  st.party.assign(n);
  st.stname.assign(n);
  st.vname.assign(n);
  st.xleg.assign(n, 3);
  st.llleg.assign(n, 2);
  st.nvleg.assign(n, 4);
  st.lvoff.assign(n);
  st.uid_.assign(kMaxId);
  st.nuid_ = 0;
  // With maxcong_ at 0, rowof() answers 0 for any congress, so a rowof_ left from earlier is not
  // consulted.
  st.maxcong_ = 0;
}

void build_identity_index(Store& st) {
  st.uid_.fill(0);
  st.nuid_ = 0;
  st.maxcong_ = 0;
  for (int i = 1; i <= st.nlegtot; ++i) {
    // Ids 7, 3, 7 get numbers 1, 2, 1.
    if (st.uid_(st.id(i)) == 0) st.uid_(st.id(i)) = ++st.nuid_;
    st.maxcong_ = std::max(st.maxcong_, st.lcong(i));
  }
  // Needs the final maximum and count, hence the second pass over the rows.
  st.rowof_.assign(std::max(st.maxcong_, 1), std::max(st.nuid_, 1));
  st.varc_.assign(6, std::max(st.nuid_, 1));
  for (int i = 1; i <= st.nlegtot; ++i) st.rowof_(st.lcong(i), st.uid_(st.id(i))) = i;
}

namespace {

// The first disagreement of congress c's two vote files, roll call by roll
// call and row by row, a missing vote before a yea/nay one.
VoteMismatch first_mismatch(const Store& st, int c) {
  for (int jj = 1; jj <= st.nrcc(c); ++jj) {
    const int j = st.roff(c) + jj;
    for (int k = 1; k <= st.nlegc(c); ++k) {
      const int i = st.loff(c) + k;
      // Yea flags are compared once the missing flags agree.
      if (st.lmiss(i, jj) != st.rmiss(j, k)) return {jj, k, true};
      if (st.lyea(i, jj) != st.ryea(j, k)) return {jj, k, false};
    }
  }
  return {};
}

}  // namespace

void clear_counts(Store& st) {
  st.rowof_ = Mat1<int>();
  st.nlegc_.fill(0);
  st.nrcc_.fill(0);
}

void set_row_widths(Store& st) {
  for (int c = 1; c <= kMaxCongress; ++c) st.lwidth_(c) = std::max(st.kcong(c, 2), st.nrcc(c));
}

void set_offsets(Store& st) {
  st.loff_(1) = 0;
  st.roff_(1) = 0;
  for (int c = 1; c <= kMaxCongress; ++c) {
    // Counts 3, 0, 2 give offsets 0, 3, 3, 5; the last pass fills entry 201.
    st.loff_(c + 1) = st.loff(c) + st.nlegc(c);
    st.roff_(c + 1) = st.roff(c) + st.nrcc(c);
  }
}

void finish_loading(Store& st) {
  set_offsets(st);
  // A congress whose roll-call count disagrees with the congress table stops
  // the roll-call phase before any of its votes are compared.
  for (int c = 1; c <= kMaxCongress; ++c)
    st.mismatch_(c) = st.kcong(c, 2) == st.nrcc(c) ? first_mismatch(st, c) : VoteMismatch{};
  // Swapping with an empty vector gives the memory back, which clear() would not.
  std::vector<std::uint8_t>().swap(st.rvotes);
  std::int64_t total = 0;
  for (int c = 1; c <= kMaxCongress; ++c) {
    st.cvoff_(c) = total;
    // Each roll call starts on a byte: 5 rows take 2 bytes.
    total += packed_bytes(st.nlegc(c)) * st.lwidth(c);
  }
  st.cvotes_.assign(to_size(total), 0);  // all nay
  for (int c = 1; c <= kMaxCongress; ++c) {
    const int nl = st.nlegc(c);
    const int wc = st.lwidth(c);
    if (nl == 0 || wc == 0) continue;
    for (int k = 1; k <= nl; ++k) {
      const std::uint8_t* row = st.lrow(st.loff(c) + k);
      for (int jj = 1; jj <= wc; ++jj) {
        std::uint8_t* col =
            st.cvotes_.data() + st.cvoff_(c) + static_cast<std::int64_t>(jj - 1) * packed_bytes(nl);
        // Row k = 6 lands in byte 1, bits 2 and 3.
        set_vote(col, k - 1, vote_at(row, jj - 1));
      }
    }
  }
}

}  // namespace kestal
