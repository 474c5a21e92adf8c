// The drifting legislator: one legislator (id 1) followed through a chosen
// set of congresses, his votes drawn from the voting model at a true position
// that moves by a fixed step per congress served, with a second legislator
// (id 2) in every congress voting the other way on every roll call, so that
// every roll call has a minority and takes part in the likelihood. The
// legislator tests and the benchmarks of the legislator estimation build
// their stores with it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "simulate/simulate.hpp"
#include "store/precision.hpp"
#include "support/store_builder.hpp"

namespace kestal::testing {

struct SimSpec {
  int ns = 2;
  int ndeg = 3;                           // the store's degree
  std::vector<int> served;                // congresses of legislator 1 (ascending)
  int ncong = 0;                          // congresses 1..ncong exist (0: last served)
  int nrc = 20;                           // roll calls per congress
  std::array<real, 2> x0{0.3f, -0.2f};    // legislator 1's true position at his first congress
  std::array<real, 2> drift{0.0f, 0.0f};  // true position moves by this per served congress
  // Legislator 1's position in the store (x0 unless given) and legislator 2's.
  std::optional<std::array<real, 2>> stored;
  std::array<real, 2> other{-0.5f, 0.5f};
  unsigned seed = 1;
};

// Votes of legislator 1 drawn from the voting model (weights 1 and 0.5,
// beta 5, probit noise) at the drifting true position (fixed seed; the
// simulator's generator and transforms, so the same with every standard
// library); roll calls at random midpoints and spreads.
inline StoreBuilder simulate(const SimSpec& s) {
  StoreBuilder b;
  b.ns = s.ns;
  b.ndeg = s.ndeg;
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
      r.x = s.stored.value_or(s.x0);
      r.votes = v1;
      b.rows.push_back(r);
      ++l;
    }
    StoreBuilder::Row o;
    o.cong = c;
    o.id = 2;
    o.x = s.other;
    o.votes = v2;
    b.rows.push_back(o);
  }
  return b;
}

}  // namespace kestal::testing
