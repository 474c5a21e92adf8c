#include <cassert>
#include <cmath>

#include "legislator/legislator.hpp"
#include "likelihood/likelihood.hpp"
#include "likelihood/vexp.hpp"
#include "store/arrays.hpp"

namespace kestal {

namespace {
constexpr int kVoteBlock = 128;  // votes of a row whose exponentials are taken together
}  // namespace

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
  assert(ns >= 1 && ns <= kMaxDims);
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

  // Per-vote values of one block of a row's votes.
  real r1b[kMaxDims][kVoteBlock], r2b[kMaxDims][kVoteBlock];  // offsets from the chosen / other outcome
  real ub[2 * kVoteBlock];                                    // u1, u2 of vote b at 2b, 2b + 1
  real eb[2 * kVoteBlock];                                    // their exponentials
  ext hb[kVoteBlock];                                         // -z^2 / 2
  real pb[kVoteBlock], phib[kVoteBlock];                      // Phi and float(exp(-z^2 / 2))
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
    // The votes go in blocks: the first loop forms a block's offsets and the
    // exponentials' arguments, the block's exponentials are taken together
    // (sexp_block), the second loop forms the probit arguments and table
    // values, and after the block's normal densities the third adds the
    // gradient and outer-product terms. Every sum sees its terms in vote
    // order.
    int jj = 1;
    while (jj <= n) {
      int nb = 0;
      for (; jj <= n && nb < kVoteBlock; ++jj) {
        const int j = r0 + jj;
        if (!st.rcok(j)) continue;
        const std::uint8_t code = vote_at(votes, jj - 1);
        if (code == kVoteMiss) continue;
        ++N;

        // Offsets from the yea point (a) and the nay point (b), stored single
        // (the offset e from the midpoint stays in double); r1 from the chosen
        // outcome, r2 from the other one.
        ext s1 = 0.0, s2 = 0.0;
        for (int d = 1; d <= ns; ++d) {
          const ext e = static_cast<ext>(x(d)) - static_cast<ext>(st.mid(j, d));
          const real a = sgl(e + static_cast<ext>(st.spr(j, d)));
          const real b = sgl(e - static_cast<ext>(st.spr(j, d)));
          const real a2 = a * a;
          const real b2 = b * b;
          const bool yea = code == kVoteYea;
          r1b[d - 1][nb] = yea ? a : b;
          r2b[d - 1][nb] = yea ? b : a;
          s1 += w2(d) * static_cast<ext>(yea ? a2 : b2);
          s2 += w2(d) * static_cast<ext>(yea ? b2 : a2);
        }
        ub[2 * nb] = sgl(-s1);      // u1
        ub[2 * nb + 1] = sgl(-s2);  // u2
        ++nb;
      }
      sexp_block(ub, eb, 2 * nb);  // e1 = sexp(u1), e2 = sexp(u2)

      for (int b = 0; b < nb; ++b) {
        const ext z = beta * (static_cast<ext>(eb[2 * b]) - static_cast<ext>(eb[2 * b + 1]));
        if (z < 0) ++rowwrong;
        const TableValue tv = table_lookup(tab, z);
        acc_add(L, static_cast<ext>(tv.lp));
        rowll += static_cast<ext>(tv.lp);
        ++rown;
        hb[b] = -(z * z) / 2.0;
        pb[b] = tv.p;
      }
      sexp_block(hb, phib, nb);

      for (int b = 0; b < nb; ++b) {
        const ext e1 = static_cast<ext>(eb[2 * b]);
        const ext e2 = static_cast<ext>(eb[2 * b + 1]);
        // rho = exp(-z^2/2) / Phi: the density without its 1/sqrt(2 pi).
        const ext rho = static_cast<ext>(phib[b]) / static_cast<ext>(pb[b]);
        Fixed1<ext, kMaxParams> v;
        for (int d = 1; d <= ns; ++d) {
          const real c1 = sgl(w2(d) * static_cast<ext>(r1b[d - 1][b]));
          const real c2 = sgl(w2(d) * static_cast<ext>(r2b[d - 1][b]));
          const ext g = rho * (e1 * static_cast<ext>(c1) - e2 * static_cast<ext>(c2));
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
