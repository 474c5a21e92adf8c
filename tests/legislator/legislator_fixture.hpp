// Small stores for the legislator tests: the drifting legislator of
// support/drifting_legislator.hpp, the time basis and the estimation as the
// legislator phase calls it.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "legislator/legislator.hpp"
#include "likelihood/likelihood.hpp"
#include "support/drifting_legislator.hpp"
#include "support/store_builder.hpp"
#include "support/tables.hpp"

namespace kestal::testing {

inline std::vector<int> range(int first, int last) {
  std::vector<int> v;
  for (int c = first; c <= last; ++c) v.push_back(c);
  return v;
}

// estimate_legislator in st of legislator `id` over congresses nfirst..nlast up to degree ndeg,
// his rows then stored as the legislator phase stores them. Returns its notes.
inline LegislatorNotes estimate(Store& st, int id, int nfirst, int nlast, int ndeg, LegislatorEstimate& r) {
  st.nfirst = nfirst;
  st.nlast = nlast;
  st.ndeg = ndeg;
  tables(st);
  LegislatorScratch scratch;
  LegislatorNotes notes;
  estimate_legislator(st, id, r, scratch, notes);
  r.rows.store_into(st);
  return notes;
}

// legislator_loglik of legislator `id` over st's range, his rows then stored.
inline LegFit evaluate(Store& st, int id, const Basis& tb, const Coef& c, int mdeg, Grad& lgrad,
                       CovArrays& cov) {
  tables(st);
  LegRows rows;
  const LegFit f = legislator_loglik(Legislator{&st, id, &tb}, c, mdeg, rows, lgrad, cov);
  rows.store_into(st);
  return f;
}

// True when the leading n x n block of m holds a non-zero element.
inline bool block_nonzero(const Mat1<real>& m, int n) {
  for (int q = 1; q <= n; ++q)
    for (int p = 1; p <= n; ++p)
      if (m(p, q) != 0.0f) return true;
  return false;
}

}  // namespace kestal::testing
