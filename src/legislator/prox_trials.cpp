// Every trial point of a legislator line search in one sweep over his votes.
//
// For each served congress the trials' positions are formed lane by lane; for
// each vote the trials are the lanes of fixed-length loops (8, 16 or 32 lanes,
// the unused ones repeating the last trial) that the compiler keeps in vector
// registers. Each lane does exactly the operations of legislator_loglik for its
// point: the offsets from the outcomes in double rounded to single, their
// squares in single, the weighted sums in double, the exponentials (by
// vexp_core, unsure lanes redone by sexp), the probit argument, the table
// entry and the single-precision running sum.

#include "legislator/prox_trials.hpp"

#include "likelihood/vexp.hpp"

namespace kestal {

namespace {

template <int NS, int L>
[[gnu::always_inline]] inline LegTrialSums sweep(const LegVotes& v, const LegTrialCoefs& trials,
                                                 const LaneTable& table, real* out) {
  const LaneTable lt = table;  // a local copy: the loops must see no aliasing
  const int nterm = v.mdeg + 1;
  alignas(64) real c[4][NS][L];  // c[jo][d][t]
  for (int jo = 0; jo < nterm; ++jo)
    for (int d = 0; d < NS; ++d)
      for (int t = 0; t < L; ++t) {
        const int src = t < trials.n ? t : (trials.n > 0 ? trials.n - 1 : 0);
        c[jo][d][t] = trials.coef[src][jo][d];
      }
  ext w2[NS];  // w(d)^2 in double
  for (int d = 0; d < NS; ++d) w2[d] = static_cast<ext>(v.w[d]) * static_cast<ext>(v.w[d]);
  const ext beta = static_cast<ext>(v.w[NS]);

  alignas(64) real acc[L] = {};
  int nv = 0;
  std::int64_t bad = 0;
  for (int l = 0; l < v.nserv; ++l) {
    const LegServedRow& row = v.rows[l];
    ext tb[4];
    for (int jo = 0; jo < 4; ++jo) tb[jo] = static_cast<ext>(row.tb[jo]);
    alignas(64) real x[NS][L];  // the trials' positions in this congress
    for (int d = 0; d < NS; ++d)
      for (int t = 0; t < L; ++t) {
        ext xs = 0.0;
        for (int jo = 0; jo < nterm; ++jo) xs += static_cast<ext>(c[jo][d][t]) * tb[jo];
        x[d][t] = sgl(xs);
      }

    for (int jj = 1; jj <= row.nrc; ++jj) {
      const int j = row.roff + jj;
      if (!v.rcok[j - 1]) continue;
      const std::uint8_t code = vote_at(row.codes, jj - 1);
      if (code == kVoteMiss) continue;
      ++nv;
      ext mj[NS], sj[NS];
      for (int d = 0; d < NS; ++d) {
        mj[d] = static_cast<ext>(v.mid[d][j - 1]);
        sj[d] = static_cast<ext>(v.spr[d][j - 1]);
      }

      // u at the yea point (a) and the nay point (b), and their exponentials.
      alignas(64) real ua[L], ub[L], ea[L], eb[L];
      for (int t = 0; t < L; ++t) {
        ext sa = 0.0, sb = 0.0;
        for (int d = 0; d < NS; ++d) {
          const ext e = static_cast<ext>(x[d][t]) - mj[d];
          const real a = sgl(e + sj[d]);
          const real b = sgl(e - sj[d]);
          const real a2 = a * a;
          const real b2 = b * b;
          sa += w2[d] * static_cast<ext>(a2);
          sb += w2[d] * static_cast<ext>(b2);
        }
        ua[t] = sgl(-sa);
        ub[t] = sgl(-sb);
      }
      sexp_outcomes(ua, ub, ea, eb);

      // z = beta (e_chosen - e_other), its table entry and log-probability.
      alignas(64) ext dif[L];
      if (code == kVoteYea) {
        for (int t = 0; t < L; ++t) dif[t] = static_cast<ext>(ea[t]) - static_cast<ext>(eb[t]);
      } else {
        for (int t = 0; t < L; ++t) dif[t] = static_cast<ext>(eb[t]) - static_cast<ext>(ea[t]);
      }
      for (int t = 0; t < L; ++t) {
        const ext z = beta * dif[t];
        const real lp = lt.zlogcdf[lane_index(lt, z, bad)];
        acc_add(acc[t], static_cast<ext>(lp));
      }
    }
  }
  for (int t = 0; t < trials.n; ++t) out[t] = acc[t];
  return LegTrialSums{nv, bad != 0};
}

#define KESTAL_SWEEP(NS, L)                                                                        \
  KESTAL_LANE_CLONES LegTrialSums sweep_##NS##_##L(const LegVotes& v, const LegTrialCoefs& trials, \
                                                   const LaneTable& lt, real* out) {               \
    return sweep<NS, L>(v, trials, lt, out);                                                       \
  }
KESTAL_SWEEP(1, 8)
KESTAL_SWEEP(1, 16)
KESTAL_SWEEP(1, 32)
KESTAL_SWEEP(2, 8)
KESTAL_SWEEP(2, 16)
KESTAL_SWEEP(2, 32)
#undef KESTAL_SWEEP

}  // namespace

LegTrialSums legislator_loglik_trials(const LegVotes& v, const LegTrialCoefs& trials, const NormalTables& tab,
                                      real* L) {
  const LaneTable lt(tab);
  if (v.ns == 1) {
    if (trials.n <= 8) return sweep_1_8(v, trials, lt, L);
    if (trials.n <= 16) return sweep_1_16(v, trials, lt, L);
    return sweep_1_32(v, trials, lt, L);
  }
  if (trials.n <= 8) return sweep_2_8(v, trials, lt, L);
  if (trials.n <= 16) return sweep_2_16(v, trials, lt, L);
  return sweep_2_32(v, trials, lt, L);
}

}  // namespace kestal
