// Every trial point of a roll-call line search in one sweep over the voters.
//
// For each voter the trials are the lanes of fixed-length loops (8, 16 or 32
// lanes, the unused ones repeating the last trial), so the compiler keeps them
// in vector registers: the differences and squares in single precision, the
// weighted sums in double, the exponentials by vexp_core (lanes it is unsure
// of redone by sexp), the probit argument, the table entry, and the
// single-precision running sum of each trial. Each lane does exactly the
// operations of rollcall_loglik_value's single-point pass, so the sums carry the same
// bits.

#include "rollcall/prollc2_trials.hpp"

#include "likelihood/lanes.hpp"
#include "likelihood/vexp.hpp"

namespace kestal {

namespace {

template <int NS, int L>
[[gnu::always_inline]] inline RcTrialSums sweep(const RcVoters& v, const RcTrialPoints& pts,
                                                const LaneTable& table, real* loglik) {
  const LaneTable lt = table;  // a local copy: the loops must see no aliasing
  alignas(64) real m[NS][L], s[NS][L];
  for (int d = 0; d < NS; ++d)
    for (int t = 0; t < L; ++t) {
      const int src = t < pts.n ? t : (pts.n > 0 ? pts.n - 1 : 0);
      m[d][t] = pts.mid[d][src];
      s[d][t] = pts.spr[d][src];
    }
  ext w2[NS];  // w(d)^2, formed in double
  for (int d = 0; d < NS; ++d) {
    const ext wd = static_cast<ext>(v.w[d]);
    w2[d] = wd * wd;
  }
  const ext beta = static_cast<ext>(v.w[NS]);

  alignas(64) real ll[L] = {};
  int nv = 0;
  std::int64_t bad = 0;
  for (int k = 0; k < v.nl; ++k) {
    const std::uint8_t code = vote_at(v.codes, k);
    if (code == kVoteMiss) continue;  // a row that did not vote changes nothing
    ++nv;
    real xk[NS];
    for (int d = 0; d < NS; ++d) xk[d] = v.x[d][k];

    // u at the yea point (mid - spr) and the nay point (mid + spr), and
    // their exponentials.
    alignas(64) real uy[L], un[L], ey[L], en[L];
    for (int t = 0; t < L; ++t) {
      ext sy = 0, sn = 0;
      for (int d = 0; d < NS; ++d) {
        const real delta = xk[d] - m[d][t];
        const real dy = delta + s[d][t];
        const real dn = delta - s[d][t];
        const real dy2 = dy * dy;
        const real dn2 = dn * dn;
        sy = sy + w2[d] * static_cast<ext>(dy2);
        sn = sn + w2[d] * static_cast<ext>(dn2);
      }
      uy[t] = sgl(-sy);
      un[t] = sgl(-sn);
    }
    sexp_outcomes(uy, un, ey, en);

    // z = (e_chosen - e_other) * beta, its table entry and log-probability.
    alignas(64) ext dif[L];
    if (code == kVoteYea) {
      for (int t = 0; t < L; ++t) dif[t] = static_cast<ext>(ey[t]) - static_cast<ext>(en[t]);
    } else {
      for (int t = 0; t < L; ++t) dif[t] = static_cast<ext>(en[t]) - static_cast<ext>(ey[t]);
    }
    for (int t = 0; t < L; ++t) {
      const ext z = dif[t] * beta;
      const real lp = lt.zlogcdf[lane_index(lt, z, bad)];
      ll[t] = ll[t] + lp;  // single-precision running sum
    }
  }
  for (int t = 0; t < pts.n; ++t) loglik[t] = ll[t];
  return RcTrialSums{nv, bad != 0};
}

#define KESTAL_SWEEP(NS, L)                                                                    \
  KESTAL_LANE_CLONES RcTrialSums sweep_##NS##_##L(const RcVoters& v, const RcTrialPoints& pts, \
                                                  const LaneTable& lt, real* loglik) {         \
    return sweep<NS, L>(v, pts, lt, loglik);                                                   \
  }
KESTAL_SWEEP(1, 8)
KESTAL_SWEEP(1, 16)
KESTAL_SWEEP(1, 32)
KESTAL_SWEEP(2, 8)
KESTAL_SWEEP(2, 16)
KESTAL_SWEEP(2, 32)
#undef KESTAL_SWEEP

}  // namespace

RcTrialSums rollcall_loglik_trials(const RcVoters& v, const RcTrialPoints& pts, const NormalTables& tab,
                                   real* loglik) {
  const LaneTable lt(tab);
  if (v.ns == 1) {
    if (pts.n <= 8) return sweep_1_8(v, pts, lt, loglik);
    if (pts.n <= 16) return sweep_1_16(v, pts, lt, loglik);
    return sweep_1_32(v, pts, lt, loglik);
  }
  if (pts.n <= 8) return sweep_2_8(v, pts, lt, loglik);
  if (pts.n <= 16) return sweep_2_16(v, pts, lt, loglik);
  return sweep_2_32(v, pts, lt, loglik);
}

}  // namespace kestal
