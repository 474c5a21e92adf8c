/*
 * Gathers one legislator's votes into a flat view of pointers into the store and `rows`, so both
 * must outlive the result.
 */
#include "legislator/legislator_trials.hpp"
#include "store/arrays.hpp"

namespace kestal {

LegVotes legislator_votes(const Store& st, int id, const Basis& tbasis, int mdeg,
                          std::array<LegServedRow, kBasisRows>& rows) {
  LegVotes v;
  v.ns = st.ns;
  v.mdeg = mdeg;
  for (int c = st.nfirst; c <= st.nlast; ++c) {
    if (!st.present(id, c)) continue;
    if (v.nserv == kBasisRows) break;  // as legislator_loglik
    LegServedRow& row = at0(rows, v.nserv);
    ++v.nserv;
    row.codes = st.lrow(st.rowof(id, c));
    row.roff = st.roff(c);
    row.nrc = st.kcong(c, 2);
    // nserv is already incremented, so the congress kept in rows[1] reads basis row 2.
    for (int jo = 1; jo <= 4; ++jo) row.tb[jo - 1] = tbasis(v.nserv, jo);
  }
  v.rows = rows.data();
  v.rcok = st.rcok.data();
  for (int d = 0; d < v.ns; ++d) {
    v.mid[d] = st.mid.col(d + 1);
    v.spr[d] = st.spr.col(d + 1);
  }
  // Runs to ns inclusive: with ns = 1, w[0] is the weight and w[1] beta.
  for (int d = 0; d <= v.ns; ++d) v.w[d] = st.w(d + 1);
  return v;
}

}  // namespace kestal
