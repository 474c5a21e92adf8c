// One congress of votes drawn from the voting model itself, for the roll-call
// tests and the benchmark: legislators spread over the unit disc (the unit
// interval in one dimension), roll calls with known midpoints and spreads,
// each vote yea with probability Phi(beta (e_yea - e_nay)), some abstentions.
// The draws use a fixed-seed generator and their own mapping to [0, 1), so
// the data are the same with every standard library.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../support/store_builder.hpp"

namespace kestal::testing {

struct GeneratedCongress {
  std::vector<std::array<real, 2>> mid;  // true midpoint of roll call jj (index jj - 1)
  std::vector<std::array<real, 2>> spr;  // true spreads
};

class Uniform01 {
 public:
  explicit Uniform01(std::uint32_t seed) : gen_(seed) {}
  double operator()() { return static_cast<double>(gen_() >> 8) * 0x1.0p-24; }
  double in(double a, double b) { return a + (b - a) * (*this)(); }

 private:
  std::mt19937 gen_;
};

// Fills st afresh with congress 1: nrows legislators and nrc roll calls in
// ns dimensions, weights (1, 0.5, beta) or (1, beta).
inline GeneratedCongress build_generated_congress(Store& st, int ns, int nrows, int nrc, std::uint32_t seed,
                                                  real beta, double miss_rate) {
  Uniform01 u(seed);
  StoreBuilder b;
  b.ns = ns;
  b.ndeg = 0;
  b.weights = ns == 2 ? std::vector<real>{1.0f, 0.5f, beta} : std::vector<real>{1.0f, beta};
  GeneratedCongress g;
  for (int j = 0; j < nrc; ++j) {
    std::array<real, 2> m{}, s{};
    for (int d = 0; d < ns; ++d) {
      m[static_cast<std::size_t>(d)] = static_cast<real>(u.in(-0.6, 0.6));
      const double mag = u.in(0.1, 0.5);
      s[static_cast<std::size_t>(d)] = static_cast<real>(u() < 0.5 ? -mag : mag);
    }
    g.mid.push_back(m);
    g.spr.push_back(s);
    StoreBuilder::RollCall rc;
    rc.cong = 1;
    b.rcs.push_back(rc);
  }
  const double w[2] = {1.0, ns == 2 ? 0.5 : 0.0};
  for (int i = 0; i < nrows; ++i) {
    StoreBuilder::Row r;
    r.cong = 1;
    r.id = i + 1;
    if (ns == 1) {
      r.x[0] = static_cast<real>(u.in(-1.0, 1.0));
    } else {
      double a, c;
      do {
        a = u.in(-1.0, 1.0);
        c = u.in(-1.0, 1.0);
      } while (a * a + c * c > 1.0);
      r.x[0] = static_cast<real>(a);
      r.x[1] = static_cast<real>(c);
    }
    for (int j = 0; j < nrc; ++j) {
      if (u() < miss_rate) {
        r.votes += '9';
        continue;
      }
      double dy2 = 0, dn2 = 0;
      for (int d = 0; d < ns; ++d) {
        const std::size_t k = static_cast<std::size_t>(d);
        const double delta = r.x[k] - g.mid[static_cast<std::size_t>(j)][k];
        const double s = g.spr[static_cast<std::size_t>(j)][k];
        dy2 += w[k] * w[k] * (delta + s) * (delta + s);
        dn2 += w[k] * w[k] * (delta - s) * (delta - s);
      }
      const double z = static_cast<double>(beta) * (std::exp(-dy2) - std::exp(-dn2));
      const double pyea = 0.5 * std::erfc(-z / std::sqrt(2.0));
      r.votes += u() < pyea ? '1' : '6';
    }
    b.rows.push_back(r);
  }
  b.build(st);
  return g;
}

}  // namespace kestal::testing
