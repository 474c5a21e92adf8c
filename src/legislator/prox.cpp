#include <cmath>

#include "legislator/legislator.hpp"
#include "likelihood/likelihood.hpp"
#include "store/arrays.hpp"

namespace kestal {

LegFit legislator_loglik(const Legislator& leg, const Coef& coef, int mdeg, LegRows& out, Grad& lgrad,
                         CovArrays& cov) {
  const Store& st = *leg.st;
  const int id = leg.id;
  const Basis& tbasis = *leg.tbasis;
  const int nfirst = st.nfirst;
  const int nlast = st.nlast;
  const NormalTables& tab = st.tab;
  real L = 0.0f;
  int N = 0;
  const int ns = st.ns;
  const int np = 4 * ns;
  for (auto& m : cov)
    for (int q = 1; q <= np; ++q)
      for (int p = 1; p <= np; ++p) m(p, q) = 0.0f;
  lgrad.fill(0.0f);

  // Positions. The roll calls of congress c follow those of every congress
  // below it in file order, so the offset is the count read below c: it
  // advances over congresses the legislator did not serve, and over those
  // below nfirst, whatever their roll calls were.
  Fixed1<int, kBasisRows> row, nrc, roff;
  int nserv = 0;
  for (int c = nfirst; c <= nlast; ++c) {
    if (!st.present(id, c)) continue;
    if (nserv == kBasisRows) break;  // cannot happen: one basis row per congress number
    const int l = ++nserv;
    const int i = st.rowof(id, c);
    row(l) = i;
    nrc(l) = st.kcong(c, 2);
    roff(l) = st.roff(c);
    LegRowFit& rf = at1(out.rows, l);
    rf.row = i;
    at0(rf.x, ns) = mdeg >= 1 ? tbasis(l, 2) : 0.0f;
    for (int d = 1; d <= ns; ++d) {
      ext x = 0.0;
      for (int j = 1; j <= mdeg + 1; ++j) x += static_cast<ext>(coef(j, d)) * static_cast<ext>(tbasis(l, j));
      at1(rf.x, d) = sgl(x);
    }
  }
  out.n = nserv;

  Fixed1<ext, kMaxDims> w2;  // w(d)^2 in double
  for (int d = 1; d <= ns; ++d) w2(d) = static_cast<ext>(st.w(d)) * static_cast<ext>(st.w(d));
  const ext beta = static_cast<ext>(st.w(ns + 1));
  const int nv = (mdeg + 1) * ns;  // parameters of cov[mdeg]

  for (int l = 1; l <= nserv; ++l) {
    const int i = row(l);
    const int r0 = roff(l);
    const int n = nrc(l);
    const std::uint8_t* votes = st.lrow(i);
    Fixed1<real, kMaxDims> x;
    LegRowFit& rf = at1(out.rows, l);
    for (int d = 1; d <= ns; ++d) x(d) = at1(rf.x, d);
    Fixed1<ext, 4> tb;  // basis of this congress, in double
    for (int j = 1; j <= 4; ++j) tb(j) = static_cast<ext>(tbasis(l, j));

    ext rowll = 0.0;
    int rown = 0, rowwrong = 0;
    for (int jj = 1; jj <= n; ++jj) {
      const int j = r0 + jj;
      if (!st.rcok(j)) continue;
      const std::uint8_t code = vote_at(votes, jj - 1);
      if (code == kVoteMiss) continue;
      ++N;

      // Offsets from the yea point (a) and the nay point (b), stored single
      // (the offset e from the midpoint stays in double); r1 from the chosen
      // outcome, r2 from the other one.
      Fixed1<real, kMaxDims> r1, r2, r1sq, r2sq;
      for (int d = 1; d <= ns; ++d) {
        const ext e = static_cast<ext>(x(d)) - static_cast<ext>(st.mid(j, d));
        const real a = sgl(e + static_cast<ext>(st.spr(j, d)));
        const real b = sgl(e - static_cast<ext>(st.spr(j, d)));
        const real a2 = a * a;
        const real b2 = b * b;
        if (code == kVoteYea) {
          r1(d) = a, r2(d) = b, r1sq(d) = a2, r2sq(d) = b2;
        } else {
          r1(d) = b, r2(d) = a, r1sq(d) = b2, r2sq(d) = a2;
        }
      }
      ext s1 = 0.0, s2 = 0.0;
      for (int d = 1; d <= ns; ++d) {
        s1 += w2(d) * static_cast<ext>(r1sq(d));
        s2 += w2(d) * static_cast<ext>(r2sq(d));
      }
      const real u1 = sgl(-s1);
      const real u2 = sgl(-s2);
      const real e1 = sexp(static_cast<ext>(u1));
      const real e2 = sexp(static_cast<ext>(u2));
      const ext z = beta * (static_cast<ext>(e1) - static_cast<ext>(e2));

      if (z < 0) ++rowwrong;
      const TableValue tv = table_lookup(tab, z);
      acc_add(L, static_cast<ext>(tv.lp));
      rowll += static_cast<ext>(tv.lp);
      ++rown;

      // rho = exp(-z^2/2) / Phi: the density without its 1/sqrt(2 pi).
      const ext rho = static_cast<ext>(sexp(-(z * z) / 2.0)) / static_cast<ext>(tv.p);
      Fixed1<ext, kMaxParams> v;
      for (int d = 1; d <= ns; ++d) {
        const real c1 = sgl(w2(d) * static_cast<ext>(r1(d)));
        const real c2 = sgl(w2(d) * static_cast<ext>(r2(d)));
        const ext g =
            rho * (static_cast<ext>(e1) * static_cast<ext>(c1) - static_cast<ext>(e2) * static_cast<ext>(c2));
        for (int jo = 1; jo <= 4; ++jo) acc_add(lgrad(jo, d), g * tb(jo));
        for (int jo = 1; jo <= mdeg + 1; ++jo) v((jo - 1) * ns + d) = g * tb(jo);
      }

      Mat1<real>& c0 = cov[0];
      for (int q = 1; q <= ns; ++q)
        for (int p = 1; p <= ns; ++p) acc_add(c0(p, q), v(p) * v(q));
      if (mdeg >= 1) {
        Mat1<real>& cm = at0(cov, mdeg);
        for (int q = 1; q <= nv; ++q)
          for (int p = 1; p <= nv; ++p) acc_add(cm(p, q), v(p) * v(q));
      }
    }
    rf.ll = sgl(rowll);
    rf.nv = rown;
    rf.wrong = rowwrong;
  }
  return LegFit{L, N};
}

void store_rows(Store& st, std::span<const LegRowFit> rows) {
  for (const LegRowFit& rf : rows) {
    for (int d = 1; d <= st.ns + 1; ++d) st.xleg(rf.row, d) = at1(rf.x, d);
    st.llleg(rf.row, 1) = rf.ll;
    st.nvleg(rf.row, 1) = rf.nv;
    st.nvleg(rf.row, 3) = rf.wrong;
  }
}

}  // namespace kestal
