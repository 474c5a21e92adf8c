// Small stores for the legislator tests: one legislator (id 1) followed
// through a chosen set of congresses, with a second legislator (id 2) in every
// congress voting the other way on every roll call so that every roll call has
// a minority and takes part in the likelihood.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "legislator/legislator.hpp"
#include "likelihood/likelihood.hpp"
#include "simulate/simulate.hpp"
#include "support/store_builder.hpp"
#include "support/tables.hpp"

namespace kestal::testing {

struct SimSpec {
  int ns = 2;
  std::vector<int> served;                // congresses of legislator 1 (ascending)
  int ncong = 0;                          // congresses 1..ncong exist (0: last served)
  int nrc = 20;                           // roll calls per congress
  std::array<real, 2> x0{0.3f, -0.2f};    // legislator 1's position in the store
  std::array<real, 2> drift{0.0f, 0.0f};  // true position moves by this per served congress
  unsigned seed = 1;
};

// Votes of legislator 1 drawn from the voting model at a drifting true
// position (fixed seed; the simulator's generator and transforms, so the
// same with every standard library); roll calls at random midpoints and
// spreads.
inline StoreBuilder simulate(const SimSpec& s) {
  StoreBuilder b;
  b.ns = s.ns;
  b.ndeg = 3;
  sim::Rng rng(s.seed);
  const int ncong = s.ncong ? s.ncong : s.served.back();
  int l = 0;
  for (int c = 1; c <= ncong; ++c) {
    const bool serves = std::find(s.served.begin(), s.served.end(), c) != s.served.end();
    std::array<double, 2> xt{s.x0[0] + static_cast<real>(l) * s.drift[0],
                             s.x0[1] + static_cast<real>(l) * s.drift[1]};
    std::string v1, v2;
    for (int k = 0; k < s.nrc; ++k) {
      StoreBuilder::RollCall rc;
      rc.cong = c;
      for (int d = 0; d < 2; ++d) {
        rc.mid[static_cast<std::size_t>(d)] = static_cast<real>(0.8 * rng.uniform(-1.0, 1.0));
        rc.spr[static_cast<std::size_t>(d)] = static_cast<real>(0.5 * rng.uniform(-1.0, 1.0));
      }
      // Utility difference under weights (1, 0.5) and beta 5, probit noise.
      double uy = 0, un = 0;
      for (int d = 0; d < s.ns; ++d) {
        const double w2 = d == 0 ? 1.0 : 0.25;
        const double ya =
            xt[static_cast<std::size_t>(d)] -
            static_cast<double>(rc.mid[static_cast<std::size_t>(d)] - rc.spr[static_cast<std::size_t>(d)]);
        const double na =
            xt[static_cast<std::size_t>(d)] -
            static_cast<double>(rc.mid[static_cast<std::size_t>(d)] + rc.spr[static_cast<std::size_t>(d)]);
        uy -= w2 * ya * ya;
        un -= w2 * na * na;
      }
      const bool yea = 5.0 * (std::exp(uy) - std::exp(un)) + rng.normal() > 0;
      v1 += yea ? '1' : '6';
      v2 += yea ? '6' : '1';
      b.rcs.push_back(rc);
    }
    if (serves) {
      StoreBuilder::Row r;
      r.cong = c;
      r.id = 1;
      r.x = s.x0;
      r.votes = v1;
      b.rows.push_back(r);
      ++l;
    }
    StoreBuilder::Row o;
    o.cong = c;
    o.id = 2;
    o.x = {-0.5f, 0.5f};
    o.votes = v2;
    b.rows.push_back(o);
  }
  return b;
}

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
