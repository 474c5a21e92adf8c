// plog: log-likelihood of the whole vote matrix of a range of congresses.
//
// Every vote of every row of the range on a usable roll call enters once. The
// per-vote work is the voting model (two exponentials), the shared table
// lookup of the probit argument, and the gradient terms (one exponential for
// the normal density). The rounding points below are the ones the weight
// search sees through the returned total, so none may move.
#include <cstdint>
#include <string>

#include "likelihood/likelihood.hpp"
#include "records/records.hpp"

namespace kestal {

namespace {

constexpr int kMaxNs = 2;  // mid, spr and xleg hold two coordinate columns

// Sums of one call that the rows feed.
struct PlogTotals {
  real loglik = 0;  // single-precision running sum of the votes' lp
  ext t = 0;        // extended total of the rows' R
  int n = 0;        // votes that entered
  int ncorr = 0, ncyea = 0, nwyea = 0, nwnay = 0, ncnay = 0;
};

// One row's votes on the roll calls of its congress. `mid`/`spr` point at
// roll call 1 of the congress in each coordinate column; `ok` at its rcok;
// `votes` at the row's code for jj = 1. NS is the number of dimensions.
template <int NS>
void plog_row(int i, int nrc, const real* const (&mid)[kMaxNs], const real* const (&spr)[kMaxNs],
              const std::uint8_t* ok, const std::uint8_t* votes, const NormalTables& tab,
              const ext (&w2)[kMaxNs], const ext (&m2w)[kMaxNs], ext beta, ext inv_root_2pi,
              WorkVector& grad, PlogTotals& tot) {
  real x[NS];
  for (int d = 0; d < NS; ++d) x[d] = st.xleg(i, d + 1);
  PlogTotals t = tot;  // counters kept in registers through the row
  ext r = 0;  // row total R
  int v = 0;  // row votes
  int e = 0;  // row votes with z < 0
  for (int m = 1; m <= 2 * NS + 2; ++m) grad[static_cast<std::size_t>(m)] = 0;

  for (int jj = 0; jj < nrc; ++jj) {
    if (!ok[jj]) continue;
    const std::uint8_t code = votes[jj];
    if (code == kVoteMiss) continue;
    ++t.n;
    const bool yea = code == kVoteYea;

    // Squared distances to the yea point (a) and the nay point (b), formed in
    // double and stored in single precision; c is the chosen outcome's, o the
    // other one's.
    real c[NS], o[NS];
    ext sc = 0, so = 0;
    for (int d = 0; d < NS; ++d) {
      const ext dy = static_cast<ext>(x[d]) - static_cast<ext>(mid[d][jj]) + static_cast<ext>(spr[d][jj]);
      const ext dn = static_cast<ext>(x[d]) - static_cast<ext>(mid[d][jj]) - static_cast<ext>(spr[d][jj]);
      const real a = sgl(dy * dy);
      const real b = sgl(dn * dn);
      c[d] = yea ? a : b;
      o[d] = yea ? b : a;
      sc = sc + w2[d] * static_cast<ext>(c[d]);
      so = so + w2[d] * static_cast<ext>(o[d]);
    }
    const real uc = sgl(-sc);
    const real uo = sgl(-so);
    const real ec = sexp(static_cast<ext>(uc));
    const real eo = sexp(static_cast<ext>(uo));
    const ext diff = static_cast<ext>(ec) - static_cast<ext>(eo);  // exact in double
    const ext z = beta * diff;

    // Classification by distance; ties count as correct.
    if (std::fabs(uc) <= std::fabs(uo)) {
      ++t.ncorr;
      if (yea) {
        ++t.ncyea;
      } else {
        ++t.ncnay;
      }
    } else if (yea) {
      ++t.nwyea;
    } else {
      ++t.nwnay;
    }

    const TableValue tv = table_lookup(tab, z);
    const real p = tv.p;
    const real lp = tv.lp;
    if (z < 0) ++e;

    t.loglik = t.loglik + lp;  // single-precision running sum
    r = r + static_cast<ext>(lp);
    ++v;

    // rho = phi(z) / p, phi(z) = float(exp(-z^2/2)) / sqrt(2 pi).
    const ext phi = static_cast<ext>(sexp(-(z * z) / 2.0)) * inv_root_2pi;
    const ext rho = phi / static_cast<ext>(p);
    for (int d = 0; d < NS; ++d) {
      // -2 w(d) beta rho (e_c c_d - e_o o_d), left to right.
      const ext g = m2w[d] * beta * rho *
                    (static_cast<ext>(ec) * static_cast<ext>(c[d]) - static_cast<ext>(eo) * static_cast<ext>(o[d]));
      acc_add(grad[static_cast<std::size_t>(d + 1)], g);
      acc_add(grad[static_cast<std::size_t>(NS + 2 + d)], g * g);
    }
    const ext gb = rho * diff;
    acc_add(grad[static_cast<std::size_t>(NS + 1)], gb);
    acc_add(grad[static_cast<std::size_t>(2 * NS + 2)], gb * gb);
  }

  st.llleg(i, 2) = sgl(r);
  st.nvleg(i, 2) = v;
  st.nvleg(i, 4) = e;
  t.t = t.t + r;
  tot = t;
}

template <int NS>
void plog_range(int nfirst, int nlast, const NormalTables& tab, WorkVector& grad, real (&gsum)[2 * kMaxNs + 3],
                PlogTotals& tot) {
  ext w2[kMaxNs] = {};   // w(d)^2, in double
  ext m2w[kMaxNs] = {};  // -2 w(d), exact
  for (int d = 0; d < NS; ++d) {
    const ext wd = static_cast<ext>(st.w(d + 1));
    w2[d] = wd * wd;
    m2w[d] = -2.0 * wd;
  }
  const ext beta = static_cast<ext>(st.w(NS + 1));
  const ext inv_root_2pi = inv_sqrt_2pi();

  // Rows and roll calls are stored congress by congress in increasing order.
  int row_off = 0, rc_off = 0;
  for (int c = 1; c < nfirst; ++c) {
    row_off += st.nlegc(c);
    rc_off += st.nrcc(c);
  }
  for (int c = nfirst; c <= nlast; ++c) {
    const int nrc = st.nrcc(c);
    const real* mid[kMaxNs] = {};
    const real* spr[kMaxNs] = {};
    for (int d = 0; d < NS; ++d) {
      mid[d] = st.mid.col(d + 1) + rc_off;
      spr[d] = st.spr.col(d + 1) + rc_off;
    }
    const std::uint8_t* ok = st.rcok.data() + rc_off;
    for (int i = row_off + 1; i <= row_off + st.nlegc(c); ++i) {
      plog_row<NS>(i, nrc, mid, spr, ok, st.lrow(i), tab, w2, m2w, beta, inv_root_2pi, grad, tot);
      for (int m = 1; m <= 2 * NS + 2; ++m) gsum[m] = gsum[m] + grad[static_cast<std::size_t>(m)];
    }
    row_off += st.nlegc(c);
    rc_off += nrc;
  }
}

}  // namespace

void plog(real& loglik, WorkVector& grad, int nfirst, int nlast, const NormalTables& tab, PlogFit* fit,
          bool report) {
  const int ns = st.ns;
  real gsum[2 * kMaxNs + 3] = {};  // 1-based: gsum(1..2ns+2)
  for (int m = 1; m <= 2 * ns + 2; ++m) grad[static_cast<std::size_t>(m)] = 0;
  PlogTotals tot;
  if (ns == 1) {
    plog_range<1>(nfirst, nlast, tab, grad, gsum, tot);
  } else {
    plog_range<2>(nfirst, nlast, tab, grad, gsum, tot);
  }
  st.ncorr = tot.ncorr;
  st.ncyea = tot.ncyea;
  st.nwyea = tot.nwyea;
  st.nwnay = tot.nwnay;
  st.ncnay = tot.ncnay;

  // Geometric mean probability and proportion correct; with no vote both are
  // written as 0.
  real g = 0;
  ext q = 0;
  if (tot.n > 0) {
    g = sexp(tot.t / static_cast<ext>(tot.n));
    q = static_cast<ext>(tot.ncorr) / static_cast<ext>(tot.n);
  }
  if (fit) *fit = PlogFit{tot.n, tot.ncorr, tot.t, q, g};
  if (!report) {
    loglik = sgl(tot.t);
    return;
  }

  static const Layout kTotal("(I10,11F20.3)");
  static const Layout kLogL("(' LOG-L',2I10,10F8.5)");
  static const Layout kLnl("(' LNL',2I10,F15.3,10F8.4)");
  const long long n = tot.n;
  const long long ncorr = tot.ncorr;

  files.log.line(write_record(kTotal, {n, static_cast<ext>(tot.loglik), tot.t}));

  OutValue vals[4 + 2 * kMaxNs + 2];
  std::size_t nv = 0;
  vals[nv++] = n;
  vals[nv++] = ncorr;
  vals[nv++] = q;
  vals[nv++] = static_cast<ext>(g);
  for (int d = 1; d <= ns + 1; ++d) vals[nv++] = static_cast<ext>(st.w(d));
  files.log.line(write_record(kLogL, std::span<const OutValue>(vals, nv)));

  if (!files.grad.is_open() && !files.grad.open("fort.27")) fail("cannot create the gradient trace file fort.27");
  for (int half = 0; half < 2; ++half) {
    nv = 0;
    vals[nv++] = n;
    vals[nv++] = tot.t;
    for (int m = 1; m <= ns + 1; ++m) vals[nv++] = static_cast<ext>(gsum[half * (ns + 1) + m]);
    files.grad.line(write_record(kTotal, std::span<const OutValue>(vals, nv)));
  }

  nv = 0;
  vals[nv++] = n;
  vals[nv++] = ncorr;
  vals[nv++] = tot.t;
  vals[nv++] = q;
  vals[nv++] = static_cast<ext>(g);
  for (int d = 1; d <= ns + 1; ++d) vals[nv++] = static_cast<ext>(st.w(d));
  files.console.line(write_record(kLnl, std::span<const OutValue>(vals, nv)));

  loglik = sgl(tot.t);
}

}  // namespace kestal
