// The roll-call likelihood kernel: log-likelihood of one roll call's votes at
// a trial midpoint and trial spreads, the classification counters, and the
// direction sums for the midpoint and the spreads.
//
// Direction sums: gmid(d) = -(sqrt(2 pi) / (2 beta)) dL/dmid(d) and
// gspr(d) = -(sqrt(2 pi) / (2 beta)) dL/dspr(d). The factor is common to every
// component and vote, so the roll-call search steps against these sums and
// compares their size per vote with a fixed tolerance.

#include <cmath>
#include <cstdint>

#include "likelihood/likelihood.hpp"
#include "rollcall/rollcall.hpp"

namespace kestal {

namespace {

// One pass over the congress's rows for NS = 1 or 2 dimensions. The
// dimension count is a template parameter so that the inner loop has no
// dimension loop of unknown length; the arithmetic per dimension is the same
// in both instances.
template <int NS>
void prollc2_rows(const std::uint8_t* flags, int nl, int off, int& nv, real& loglik,
                  const real* tmid, const real* tspr, real* gspr, real* gmid,
                  const NormalTables& tab) {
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

  real ll = 0;
  real gm[NS], gs[NS];
  for (int d = 0; d < NS; ++d) gm[d] = gs[d] = 0;
  int n = 0, corr = 0, cyea = 0, wyea = 0, wnay = 0, cnay = 0;

  for (int k = 0; k < nl; ++k) {
    const std::uint8_t code = flags[k];
    if (code == kVoteMiss) continue;  // a row that did not vote changes nothing
    ++n;
    const bool yea = code == kVoteYea;

    // Signed differences to the yea point (mid - spr) and the nay point
    // (mid + spr), and their squares, in single precision.
    real dy[NS], dn[NS];
    ext sy = 0, sn = 0;  // sums of w^2 * squared distance, in double
    for (int d = 0; d < NS; ++d) {
      const real delta = x[d][k] - m[d];
      dy[d] = delta + s[d];
      dn[d] = delta - s[d];
      const real dy2 = dy[d] * dy[d];
      const real dn2 = dn[d] * dn[d];
      sy = sy + w2[d] * static_cast<ext>(dy2);
      sn = sn + w2[d] * static_cast<ext>(dn2);
    }
    const real uy = sgl(-sy);
    const real un = sgl(-sn);
    const real uc = yea ? uy : un;
    const real uo = yea ? un : uy;

    // Classification by distance; ties count as correct.
    if (std::fabs(uc) <= std::fabs(uo)) {
      ++corr;
      if (yea) ++cyea; else ++cnay;
    } else {
      if (yea) ++wyea; else ++wnay;
    }

    const real ec = sexp(static_cast<ext>(uc));
    const real eo = sexp(static_cast<ext>(uo));
    const ext z = (static_cast<ext>(ec) - static_cast<ext>(eo)) * beta;
    const TableValue tv = table_lookup(tab, z);
    ll = ll + tv.lp;  // single-precision running sum

    // r = exp(-z^2/2) / p: no 1/sqrt(2 pi) and no beta (they form the common
    // factor of the direction sums).
    const ext r = static_cast<ext>(sexp(-(z * z) / 2.0)) / static_cast<ext>(tv.p);
    const ext f = yea ? 1.0 : -1.0;
    for (int d = 0; d < NS; ++d) {
      // c_d, o_d: w(d)^2 times the signed difference to the chosen and to the
      // other outcome, kept in double.
      const ext cd = w2[d] * static_cast<ext>(yea ? dy[d] : dn[d]);
      const ext od = w2[d] * static_cast<ext>(yea ? dn[d] : dy[d]);
      acc_add(gm[d], r * (static_cast<ext>(eo) * od - static_cast<ext>(ec) * cd));
      acc_add(gs[d], r * f * (static_cast<ext>(ec) * cd + static_cast<ext>(eo) * od));
    }
  }

  nv = n;
  loglik = ll;
  for (int d = 0; d < NS; ++d) {
    gmid[d] = gm[d];
    gspr[d] = gs[d];
  }
  st.ncorr = corr;
  st.ncyea = cyea;
  st.nwyea = wyea;
  st.nwnay = wnay;
  st.ncnay = cnay;
}

}  // namespace

void prollc2(int c, int jj, int nl, int& nv, int off, int /*roff*/, real& loglik, const real* tmid,
             const real* tspr, real* gspr, real* gmid, const NormalTables& tab) {
  const std::uint8_t* flags = st.lcol(c, jj);
  if (st.ns == 1) {
    prollc2_rows<1>(flags, nl, off, nv, loglik, tmid, tspr, gspr, gmid, tab);
  } else {
    prollc2_rows<2>(flags, nl, off, nv, loglik, tmid, tspr, gspr, gmid, tab);
  }
}

}  // namespace kestal
