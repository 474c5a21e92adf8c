// Builds a data store by hand for tests and benchmarks, the way the loaders
// would fill it from consistent input files: congresses ascending, each
// congress's rows and roll calls together, the roll-call-side flags equal to
// the legislator-side ones, rcok from the votes.
//
// The normal tables are not built here; call tables(st) (support/tables.hpp)
// where the test needs them.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "store/store.hpp"

namespace kestal::testing {

// Back to the program-start state (all zero), except the normal tables,
// which are kept (support/tables.hpp).
inline void store_reset(Store& st) {
  NormalTables tab = std::move(st.tab);
  st = Store();
  st.tab = std::move(tab);
}

struct StoreBuilder {
  struct Row {
    int cong = 1;
    int id = 1;
    std::array<real, 2> x{};
    std::string votes;  // one digit per roll call of the congress ('0'-'9' or ' ')
    int state = 1, dist = 1, party = 100;
    std::string name = "LEGISLATOR";
    std::string stname = "STATE";
  };
  struct RollCall {
    int cong = 1;
    std::array<real, 2> spr{};
    std::array<real, 2> mid{};
  };

  int ns = 2;
  int ndeg = 1;
  std::vector<real> weights;  // w(1..ns+1); default 1, 0.5 (ns=2), beta 5
  std::vector<Row> rows;      // in file order (congresses ascending)
  std::vector<RollCall> rcs;  // in file order (congresses ascending)

  // Fills st afresh (store_reset: its normal tables are kept). nfirst/nlast
  // default to the congress span.
  void build(Store& st, int nfirst = 0, int nlast = 0) const {
    store_reset(st);
    st.ns = ns;
    st.ndeg = ndeg;
    int cmin = 1000, cmax = 0;
    for (const auto& r : rows) cmin = std::min(cmin, r.cong), cmax = std::max(cmax, r.cong);
    for (const auto& r : rcs) cmin = std::min(cmin, r.cong), cmax = std::max(cmax, r.cong);
    st.nfirst = nfirst ? nfirst : cmin;
    st.nlast = nlast ? nlast : cmax;
    st.npass1 = 1;
    st.npass2 = 1;
    if (weights.empty()) {
      st.w(1) = 1.0f;
      if (ns == 2) st.w(2) = 0.5f;
      st.w(ns + 1) = 5.0f;
    } else {
      for (std::size_t d = 0; d < weights.size(); ++d) st.w(static_cast<int>(d) + 1) = weights[d];
    }

    // Congress table: every congress 1..cmax described.
    st.ncong = cmax;
    for (const auto& r : rcs) st.nrcc(r.cong)++;
    for (const auto& r : rows) st.nlegc(r.cong)++;
    for (int c = 1; c <= cmax; ++c) {
      st.kcong(c, 1) = c;
      st.kcong(c, 2) = st.nrcc(c);
      st.kcong(c, 3) = st.nlegc(c);
    }
    set_row_widths(st);

    // Rows.
    const int n = static_cast<int>(rows.size());
    size_rows(st, n);
    std::int64_t total = 0;
    for (int i = 1; i <= n; ++i) {
      st.lvoff(i) = total;
      total += packed_bytes(st.lwidth(rows[static_cast<std::size_t>(i - 1)].cong));
    }
    st.lvotes.assign(static_cast<std::size_t>(total), 0);  // all nay
    for (int i = 1; i <= n; ++i) {
      const Row& r = rows[static_cast<std::size_t>(i - 1)];
      st.lcong(i) = r.cong;
      st.id(i) = r.id;
      st.state(i) = r.state;
      st.dist(i) = r.dist;
      st.party(i) = r.party;
      copy_chars(st.stname(i), r.stname);
      copy_chars(st.vname(i), r.name);
      st.xleg(i, 1) = r.x[0];
      st.xleg(i, 2) = r.x[1];
      std::uint8_t* lv = st.lvotes.data() + st.lvoff(i);
      for (int jj = 1; jj <= static_cast<int>(r.votes.size()) && jj <= st.lwidth(r.cong); ++jj) {
        const char ch = r.votes[static_cast<std::size_t>(jj - 1)];
        set_vote(lv, jj - 1, vote_code(ch == ' ' ? 0 : ch - '0'));
      }
    }
    build_identity_index(st);

    // Roll calls, with the roll-call-side flags copied from the rows.
    const int m = static_cast<int>(rcs.size());
    size_rollcalls(st, m);
    set_offsets(st);
    std::int64_t rtotal = 0;
    for (int j = 1; j <= m; ++j) {
      const int c = rcs[static_cast<std::size_t>(j - 1)].cong;
      st.rvoff(j) = rtotal;
      st.rvwidth(j) = st.nlegc(c);
      rtotal += packed_bytes(st.nlegc(c));
    }
    st.rvotes.assign(static_cast<std::size_t>(rtotal), 0);  // all nay
    for (int j = 1; j <= m; ++j) {
      const RollCall& r = rcs[static_cast<std::size_t>(j - 1)];
      const int c = r.cong;
      const int jj = j - st.roff(c);
      st.rccong(j) = c;
      st.rcnum(j) = jj;
      for (int d = 1; d <= 2; ++d) {
        st.spr(j, d) = r.spr[static_cast<std::size_t>(d - 1)];
        st.mid(j, d) = r.mid[static_cast<std::size_t>(d - 1)];
      }
      int yeas = 0, nays = 0;
      for (int k = 1; k <= st.nlegc(c); ++k) {
        const std::uint8_t code = vote_at(st.lrow(st.loff(c) + k), jj - 1);
        set_vote(st.rvotes.data() + st.rvoff(j), k - 1, code);
        yeas += code == kVoteYea;
        nays += code == kVoteNay;
      }
      const int t = yeas + nays;
      st.rcok(j) = t > 0 && static_cast<ext>(std::min(yeas, nays)) / t >= static_cast<ext>(0.025f);
    }
    finish_loading(st);
  }

 private:
  template <std::size_t N>
  static void copy_chars(std::array<char, N>& dst, const std::string& s) {
    dst.fill(' ');
    std::memcpy(dst.data(), s.data(), std::min(N, s.size()));
  }
};

}  // namespace kestal::testing
