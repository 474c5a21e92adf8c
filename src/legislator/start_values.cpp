#include <cassert>
#include <string>
#include <utility>
#include <vector>

#include "legislator/legislator.hpp"
#include "likelihood/unit_circle.hpp"
#include "store/arrays.hpp"

namespace kestal {

std::vector<std::string> start_values(const Store& st, int id, int nserv, const Basis& tbasis, Coef& coef,
                                      LapackWork& work) {
  std::vector<std::string> warnings;
  const int nfirst = st.nfirst;
  const int nlast = st.nlast;
  coef.fill(0.0f);
  std::array<real, kBasisRows> y{};
  for (int d = 1; d <= st.ns; ++d) {
    int l = 0;
    for (int c = nfirst; c <= nlast && l < nserv; ++c) {
      if (!st.present(id, c)) continue;
      at0(y, l++) = st.xleg(st.rowof(id, c), d);
    }
    std::array<real, 4> b{};
    if (nserv >= 5) {
      // Regressors by service: 5 congresses a line, 6 a quadratic, 7 or more a cubic.
      const int np = nserv >= 7 ? 4 : nserv - 3;
      DecompositionStatus status = regress_on_basis(nserv, np, tbasis, y.data(), b, work);
      if (!status.ok()) warnings.push_back(std::move(status.message));
    } else if (nserv >= 1) {
      b[0] = y[0];  // too short for a path: the first served position
    }
    for (int j = 1; j <= 4; ++j) coef(j, d) = at1(b, j);
  }

  // Constants outside the unit circle move to distance 0.75; on the circle
  // (s2 exactly 1) they stay.
  const real start_radius = 0.75f;
  const int ns = st.ns;
  assert(ns >= 1 && ns <= kMaxDims);
  std::array<real, kMaxDims> c0{};
  for (int d = 1; d <= ns; ++d) at1(c0, d) = coef(1, d);
  if (pull_back(c0.data(), ns, squared_length(c0.data(), ns), start_radius))
    for (int d = 1; d <= ns; ++d) coef(1, d) = at1(c0, d);
  return warnings;
}

}  // namespace kestal
