// The roll-call likelihood kernel and the roll-call estimation. Short names
// of the model's description: rollcall_loglik is prollc2, estimate_rollcall
// is rcint2.
//
// tmid, tspr, gspr, gmid point to element 1 of vectors of ns entries.
// The kernel reads the congress's flags by roll call (st.lcol(c, jj)), the
// positions xleg(off + k, d) for k = 1..nl, the weights and the normal tables
// st.tab, and returns what it evaluated.
#pragma once

#include "store/store.hpp"

namespace kestal {

// One roll call of the store: roll call jj of congress c, voted on by the nl
// rows off + 1..off + nl of the congress.
struct RollCall {
  const Store* st = nullptr;
  int c = 0, jj = 0;
  int nl = 0;   // rows of the congress
  int off = 0;  // rows of the congresses below c
  // Roll call jj of congress c with the congress's rows as loaded.
  static RollCall of(const Store& store, int c, int jj) {
    return RollCall{&store, c, jj, store.nlegc(c), store.loff(c)};
  }
};

// What one kernel evaluation gives.
struct RcKernelFit {
  Counts counts;                    // classification counters of the point
  int nv = 0;                       // votes cast
  real loglik = 0;                  // single-precision running sum of ln Phi
  real gmid[2] = {}, gspr[2] = {};  // direction sums (0 from rollcall_loglik_value)
};

RcKernelFit rollcall_loglik(const RollCall& rc, const real* tmid, const real* tspr);

// The kernel's log-likelihood, vote count and classification counters
// without the direction sums: the same values as rollcall_loglik, for trial points.
RcKernelFit rollcall_loglik_value(const RollCall& rc, const real* tmid, const real* tspr);

// What the estimation of one roll call gives besides its point.
struct RcEstimate {
  Counts counts;    // classification counters of the estimate
  int nv = 0;       // votes cast
  real loglik = 0;  // log-likelihood at the estimate
  long evals = 0;   // kernel evaluations made (trial points included)
};

// Estimates the roll call from (tmid, tspr), which it replaces with the
// estimate.
RcEstimate estimate_rollcall(const RollCall& rc, real* tmid, real* tspr);

}  // namespace kestal
