// The roll-call likelihood kernel: log-likelihood of one roll call's votes at
// a trial midpoint and trial spreads, the classification counters, and the
// direction sums for the midpoint and the spreads.
//
// Direction sums: gmid(d) = -(sqrt(2 pi) / (2 beta)) dL/dmid(d) and
// gspr(d) = -(sqrt(2 pi) / (2 beta)) dL/dspr(d). The factor is common to every
// component and vote, so the roll-call search steps against these sums and
// compares their size per vote with a fixed tolerance.

#include <array>
#include <cmath>
#include <cstdint>

#include "likelihood/likelihood.hpp"
#include "likelihood/vexp.hpp"
#include "rollcall/rollcall.hpp"

namespace kestal {

namespace {

// Voters are handled in blocks: the first loop over a block forms every
// vote's arguments of the exponentials, the block's exponentials are taken
// together (sexp_block), and a second loop forms the probit arguments and
// table entries; the next reads the table entries (independent loads whose
// cache misses overlap); the last adds the log-probabilities and direction
// terms in row order, after the block's normal densities are taken together.
// The sums see the same operations in the same order as a single loop over
// the rows.
constexpr int kBlock = 128;

// One pass over the congress's rows for NS = 1 or 2 dimensions. The
// dimension count is a template parameter so that the inner loops have no
// dimension loop of unknown length; the arithmetic per dimension is the same
// in both instances.
// kDirections false leaves out the direction sums (and the exponential of
// r): trial points of a line search need only the log-likelihood, the vote
// count and the counters, which come out the same either way.
template <int NS, bool kDirections>
RcKernelFit prollc2_rows(const Store& st, const std::uint8_t* flags, int nl, int off, const real* tmid,
                         const real* tspr) {
  const NormalTables& tab = st.tab;
  const real* x[NS];
  ext w2[NS];  // w(d)^2, formed in double
  real m[NS], s[NS];
  for (int d = 0; d < NS; ++d) {
    x[d] = st.xleg.col(d + 1) + off;
    const ext wd = static_cast<ext>(st.w(d + 1));
    w2[d] = wd * wd;
    m[d] = tmid[d];
    s[d] = tspr[d];
  }
  const ext beta = static_cast<ext>(st.w(NS + 1));
  const std::array<real, 2>* zpair = tab.pair.data();  // entry e at [e]: {zcdf, zlogcdf}
  const real* zlogcdf = tab.zlogcdf.data();            // entry e at [e - 1]

  real ll = 0;
  real gm[NS], gs[NS];
  for (int d = 0; d < NS; ++d) gm[d] = gs[d] = 0;
  int n = 0, corr = 0, cyea = 0, wyea = 0, wnay = 0, cnay = 0;

  // Per-vote values of one block.
  int entry[kBlock];
  ext zb[kBlock];
  real ub[2 * kBlock];  // the exponentials' arguments: uc, uo of vote b at 2b, 2b + 1
  real eb[2 * kBlock];  // their exponentials
  ext hb[kBlock];       // -z^2 / 2
  real phib[kBlock];    // its exponential
  real pb[kBlock], lpb[kBlock];
  real cb[NS][kBlock], ob[NS][kBlock];  // signed differences to chosen / other outcome
  ext fb[kBlock];                       // +1 yea, -1 nay

  int k = 0;
  while (k < nl) {
    int nb = 0;
    for (; k < nl && nb < kBlock; ++k) {
      const std::uint8_t code = vote_at(flags, k);
      if (code == kVoteMiss) continue;  // a row that did not vote changes nothing
      const bool yea = code == kVoteYea;

      // Signed differences to the yea point (mid - spr) and the nay point
      // (mid + spr), and their squares, in single precision.
      ext sy = 0, sn = 0;  // sums of w^2 * squared distance, in double
      for (int d = 0; d < NS; ++d) {
        const real delta = x[d][k] - m[d];
        const real dy = delta + s[d];
        const real dn = delta - s[d];
        const real dy2 = dy * dy;
        const real dn2 = dn * dn;
        sy = sy + w2[d] * static_cast<ext>(dy2);
        sn = sn + w2[d] * static_cast<ext>(dn2);
        cb[d][nb] = yea ? dy : dn;
        ob[d][nb] = yea ? dn : dy;
      }
      const real uy = sgl(-sy);
      const real un = sgl(-sn);
      const real uc = yea ? uy : un;
      const real uo = yea ? un : uy;

      // Classification by distance; ties count as correct.
      const bool right = std::fabs(uc) <= std::fabs(uo);
      corr += right;
      cyea += right && yea;
      cnay += right && !yea;
      wyea += !right && yea;
      wnay += !right && !yea;

      ub[2 * nb] = uc;
      ub[2 * nb + 1] = uo;
      fb[nb] = static_cast<ext>(2 * static_cast<int>(yea) - 1);
      ++nb;
    }
    sexp_block(ub, eb, 2 * nb);  // ec = sexp(uc), eo = sexp(uo)
    for (int b = 0; b < nb; ++b) {
      const ext z = (static_cast<ext>(eb[2 * b]) - static_cast<ext>(eb[2 * b + 1])) * beta;
      entry[b] = table_entry(tab, z);
      zb[b] = z;
    }
    // Without the directions only the log-probability is read, from the one
    // column (half the memory the side-by-side pairs take).
    if constexpr (kDirections) {
      for (int b = 0; b < nb; ++b) {
        pb[b] = zpair[entry[b]][0];
        lpb[b] = zpair[entry[b]][1];
      }
    } else {
      for (int b = 0; b < nb; ++b) lpb[b] = zlogcdf[entry[b] - 1];
    }
    if constexpr (!kDirections) {
      for (int b = 0; b < nb; ++b) ll = ll + lpb[b];  // single-precision running sum
      n += nb;
      continue;
    }
    for (int b = 0; b < nb; ++b) hb[b] = -(zb[b] * zb[b]) / 2.0;
    sexp_block(hb, phib, nb);
    for (int b = 0; b < nb; ++b) {
      ll = ll + lpb[b];  // single-precision running sum
      // r = exp(-z^2/2) / p: no 1/sqrt(2 pi) and no beta (they form the
      // common factor of the direction sums).
      const ext r = static_cast<ext>(phib[b]) / static_cast<ext>(pb[b]);
      const ext f = fb[b];
      const ext ec = static_cast<ext>(eb[2 * b]);
      const ext eo = static_cast<ext>(eb[2 * b + 1]);
      for (int d = 0; d < NS; ++d) {
        // c_d, o_d: w(d)^2 times the signed difference to the chosen and to
        // the other outcome, kept in double.
        const ext cd = w2[d] * static_cast<ext>(cb[d][b]);
        const ext od = w2[d] * static_cast<ext>(ob[d][b]);
        acc_add(gm[d], r * (eo * od - ec * cd));
        acc_add(gs[d], r * f * (ec * cd + eo * od));
      }
    }
    n += nb;
  }

  RcKernelFit fit;
  fit.nv = n;
  fit.loglik = ll;
  if constexpr (kDirections) {
    for (int d = 0; d < NS; ++d) {
      fit.gmid[d] = gm[d];
      fit.gspr[d] = gs[d];
    }
  }
  fit.counts = Counts{corr, cyea, wyea, wnay, cnay};
  return fit;
}

}  // namespace

RcKernelFit rollcall_loglik(const RollCall& rc, const real* tmid, const real* tspr) {
  const Store& st = *rc.st;
  const std::uint8_t* flags = st.lcol(rc.c, rc.jj);
  if (st.ns == 1) return prollc2_rows<1, true>(st, flags, rc.nl, rc.off, tmid, tspr);
  return prollc2_rows<2, true>(st, flags, rc.nl, rc.off, tmid, tspr);
}

RcKernelFit rollcall_loglik_value(const RollCall& rc, const real* tmid, const real* tspr) {
  const Store& st = *rc.st;
  const std::uint8_t* flags = st.lcol(rc.c, rc.jj);
  if (st.ns == 1) return prollc2_rows<1, false>(st, flags, rc.nl, rc.off, tmid, tspr);
  return prollc2_rows<2, false>(st, flags, rc.nl, rc.off, tmid, tspr);
}

}  // namespace kestal
