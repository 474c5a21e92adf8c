// Shared pieces of the roll-call tests: the normal tables built once, the
// kernel called on congress 1 (the relative tolerance is support/tolerance.hpp's).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "likelihood/likelihood.hpp"
#include "rollcall/rollcall.hpp"
#include "support/tables.hpp"
#include "support/tolerance.hpp"

namespace kestal::testing {

struct KernelResult {
  int nv = 0;
  real loglik = 0;
  real gmid[2] = {};
  real gspr[2] = {};
  int ncorr = 0, ncyea = 0, nwyea = 0, nwnay = 0, ncnay = 0;
};

// rollcall_loglik on roll call jj of congress 1 of st at (tmid, tspr).
inline KernelResult kernel(Store& st, int jj, const real* tmid, const real* tspr) {
  KernelResult r;
  tables(st);
  const RcKernelFit f = rollcall_loglik(RollCall::of(st, 1, jj), tmid, tspr);
  const Counts& k = f.counts;
  r.nv = f.nv;
  r.loglik = f.loglik;
  for (int d = 0; d < 2; ++d) {
    r.gmid[d] = f.gmid[d];
    r.gspr[d] = f.gspr[d];
  }
  r.ncorr = k.ncorr;
  r.ncyea = k.ncyea;
  r.nwyea = k.nwyea;
  r.nwnay = k.nwnay;
  r.ncnay = k.ncnay;
  return r;
}

}  // namespace kestal::testing
