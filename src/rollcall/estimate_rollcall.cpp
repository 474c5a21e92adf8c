// Roll-call estimation: the midpoint and spreads of one roll call by line
// searches along the kernel's direction sums, the legislators and weights
// held fixed.
//
// Five cycles, each a spread phase (midpoint fixed) then a midpoint phase
// (spreads fixed). Every iteration takes the kernel's direction at the current
// point, tries 25 points 0.01 apart along it (trial 1 is the current point),
// and keeps the trial that the shared sort leaves last by geometric mean
// probability. Because trial 1 is the base point, an iteration never lowers
// the geometric mean, except through the spread reset and the projection of
// the midpoint onto the unit sphere.

#include <cmath>

#include "cutting/cutting.hpp"
#include "likelihood/likelihood.hpp"
#include "likelihood/unit_circle.hpp"
#include "rollcall/rollcall.hpp"
#include "rollcall/rollcall_search.hpp"
#include "rollcall/rollcall_trials.hpp"

namespace kestal {

static_assert(kTrials <= kMaxSortedTrials);

void rc_eval(RcContext& ctx, const real* tmid, const real* tspr) {
  ctx.last = rollcall_loglik(ctx.rc, tmid, tspr);
  ++ctx.evals;
}

void rc_eval_trials(RcContext& ctx, const RcTrialPoints& trials, real* g) {
  const Store& st = *ctx.rc.st;
  RcVoters v;
  v.ns = st.ns;
  v.nl = ctx.rc.nl;
  v.codes = st.lcol(ctx.rc.c, ctx.rc.jj);
  for (int d = 0; d < st.ns; ++d) v.x[d] = st.xleg.col(d + 1) + ctx.rc.off;
  for (int d = 0; d <= st.ns; ++d) v.w[d] = st.w(d + 1);
  real ll[kMaxTrialPoints];
  const RcTrialSums r = rollcall_loglik_trials(v, trials, st.tab, ll);
  if (r.nan) probit_nan_stop();
  for (int i = 0; i < trials.n; ++i) g[i] = gmp(ll[i], r.nv);
  ctx.last.nv = r.nv;
  ctx.last.loglik = ll[trials.n - 1];
  ctx.evals += trials.n;
}

namespace {

// dir(1..ns) from gmid, dir(ns+1..2ns) from gspr, each float(g * (1/nv)) with
// the reciprocal in double. With no votes (which the driver never passes) the
// sums are zero and so is the direction.
void form_dir(const RcContext& ctx, int ns, real* dir) {
  const ext inv = ctx.last.nv > 0 ? 1.0 / static_cast<ext>(ctx.last.nv) : 0.0;
  for (int d = 0; d < ns; ++d) {
    dir[d] = sgl(static_cast<ext>(ctx.last.gmid[d]) * inv);
    dir[ns + d] = sgl(static_cast<ext>(ctx.last.gspr[d]) * inv);
  }
}

// Length of dir(first..first+ns-1): the sum of squares in double, its square
// root rounded to single.
real dir_length(const real* dir, int first, int ns) {
  ext sq = 0;
  for (int d = 0; d < ns; ++d) {
    const ext v = static_cast<ext>(dir[first + d]);
    sq = sq + v * v;
  }
  return ssqrt(sq);
}

// How one line search of a phase ended.
struct LineSearchEnd {
  int ntrial = 0;      // trials searched
  int chosen = 0;      // trial kept
  bool reset = false;  // a spread was reset
  real best = 0;       // highest geometric mean
};

// What iteration `it` of a phase did, for the tests' trace.
void record_iteration(RcPhaseTrace& trace, int it, const LineSearchEnd& end, int ns, const real* tmid,
                      const real* tspr) {
  const int k = it - 1;
  trace.niter = it;
  trace.ntrial[k] = end.ntrial;
  trace.chosen[k] = end.chosen;
  trace.reset[k] = end.reset;
  trace.best[k] = end.best;
  for (int d = 0; d < ns; ++d) {
    trace.mid[k][d] = tmid[d];
    trace.spr[k][d] = tspr[d];
  }
}

bool too_little_gain(const real* best, int it) {
  return it >= 3 &&
         static_cast<ext>(best[it - 1]) - static_cast<ext>(best[it - 2]) <= static_cast<ext>(kImproveTol);
}

}  // namespace

void rc_spread_phase(RcContext& ctx, real* tmid, real* tspr, RcPhaseTrace* trace) {
  const int ns = ctx.rc.st->ns;
  real base[4], dir[4];
  real g[kTrials];
  real pt[kTrials][4];
  real best[kMaxIter];
  for (int it = 1; it <= kMaxIter; ++it) {
    for (int d = 0; d < ns; ++d) {
      base[d] = tmid[d];
      if (std::fabs(tspr[d]) <= kSpreadFloor) tspr[d] = kSpreadReset;
      base[ns + d] = tspr[d];
    }
    rc_eval(ctx, tmid, tspr);
    form_dir(ctx, ns, dir);

    bool small = true;
    for (int d = 0; d < ns; ++d) small = small && std::fabs(dir[ns + d]) <= kDirTol;
    // A zero-length direction cannot get past the tolerance test; the length
    // check only keeps the step finite.
    const real len = small ? 0.0f : dir_length(dir, ns, ns);
    if (small || len == 0.0f) {
      if (trace) trace->stopped_on_dir = true;
      return;
    }
    const ext h = static_cast<ext>(kStep) / static_cast<ext>(len);

    RcTrialPoints trials;
    trials.n = kTrials;
    ext s = 0;
    for (int i = 0; i < kTrials; ++i) {
      if (i > 0) s = s + h;
      for (int d = 0; d < ns; ++d) {
        pt[i][d] = trials.mid[d][i] = tmid[d];
        pt[i][ns + d] = trials.spr[d][i] =
            sgl(static_cast<ext>(base[ns + d]) - s * static_cast<ext>(dir[ns + d]));
      }
    }
    rc_eval_trials(ctx, trials, g);
    const int chosen = sort_keep_last(g, kTrials);
    const real* kept = pt[chosen - 1];

    bool reset = false;
    for (int d = 0; d < ns; ++d) {
      tmid[d] = base[d] = kept[d];
      if (std::fabs(kept[ns + d]) <= kSpreadFloor) {
        tspr[d] = base[ns + d] = kSpreadReset;
        reset = true;
      } else {
        tspr[d] = base[ns + d] = kept[ns + d];
      }
    }
    best[it - 1] = g[kTrials - 1];

    if (trace)
      record_iteration(*trace, it, LineSearchEnd{kTrials, chosen, reset, best[it - 1]}, ns, tmid, tspr);
    if (reset) return;
    if (too_little_gain(best, it)) return;
  }
}

void rc_midpoint_phase(RcContext& ctx, real* tmid, real* tspr, RcPhaseTrace* trace) {
  const int ns = ctx.rc.st->ns;
  real base[4], dir[4];
  real g[kTrials];
  real pt[kTrials][4];
  real best[kMaxIter];
  for (int it = 1; it <= kMaxIter; ++it) {
    for (int d = 0; d < ns; ++d) {
      base[d] = tmid[d];
      base[ns + d] = tspr[d];
    }
    rc_eval(ctx, tmid, tspr);
    form_dir(ctx, ns, dir);

    // A midpoint direction of zero length leaves no line to search: the phase
    // ends here without moving the midpoint.
    const real len = dir_length(dir, 0, ns);
    if (len == 0.0f) {
      if (trace) trace->stopped_on_dir = true;
      return;
    }
    const ext h = static_cast<ext>(kStep) / static_cast<ext>(len);

    RcTrialPoints trials;
    ext s = 0;
    int n = 0;
    for (int i = 0; i < kTrials; ++i) {
      if (i > 0) s = s + h;
      ext t[2];
      ext r2 = 0;
      for (int d = 0; d < ns; ++d) {
        t[d] = static_cast<ext>(base[d]) - s * static_cast<ext>(dir[d]);
        r2 = r2 + t[d] * t[d];  // from the coordinates before their rounding
      }
      for (int d = 0; d < ns; ++d) tmid[d] = sgl(t[d]);
      // Back onto the unit circle, r from the unrounded coordinates.
      const bool outside = pull_back(tmid, ns, r2);
      for (int d = 0; d < ns; ++d) {
        pt[i][d] = trials.mid[d][i] = tmid[d];
        pt[i][ns + d] = trials.spr[d][i] = tspr[d];
      }
      n = i + 1;
      if (outside) break;  // the projected trial ends the line search
    }
    trials.n = n;
    rc_eval_trials(ctx, trials, g);
    const int chosen = sort_keep_last(g, n);
    const real* kept = pt[chosen - 1];
    for (int d = 0; d < ns; ++d) {
      tmid[d] = base[d] = kept[d];
      tspr[d] = base[ns + d] = kept[ns + d];
    }
    best[it - 1] = g[n - 1];

    if (trace) record_iteration(*trace, it, LineSearchEnd{n, chosen, false, best[it - 1]}, ns, tmid, tspr);
    if (too_little_gain(best, it)) return;
  }
}

RcEstimate estimate_rollcall(const RollCall& rc, real* tmid, real* tspr) {
  RcContext ctx;
  ctx.rc = rc;
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    rc_spread_phase(ctx, tmid, tspr);
    rc_midpoint_phase(ctx, tmid, tspr);
    // Leaves loglik, nv and the classification counters of the current point;
    // after the last cycle these are what the caller reads.
    rc_eval(ctx, tmid, tspr);
  }
  return RcEstimate{ctx.last.counts, ctx.last.nv, ctx.last.loglik, ctx.evals};
}

}  // namespace kestal
