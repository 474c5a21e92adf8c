// Keeping a point of the model's space inside the unit circle: the roll-call
// start values, the legislators' constants (searched and started) and the
// midpoint trials all pull a point that lies outside back the same way.
#pragma once

#include "store/precision.hpp"

namespace kestal {

// Squared length of v[0..n-1]: the squares summed in double in index order.
inline ext squared_length(const real* v, int n) {
  ext s = 0;
  for (int d = 0; d < n; ++d) s += static_cast<ext>(v[d]) * static_cast<ext>(v[d]);
  return s;
}

// When s2, the squared length of v[0..n-1] in double, exceeds 1, scales v to
// distance `radius`: the factor radius / r, with r = sqrt(s2) rounded to
// single, is formed in double and every product is rounded to single.
// s2 is the caller's, so that it may come from the coordinates before they
// were rounded. A point on the circle (s2 exactly 1) stays. Returns whether v
// was scaled.
inline bool pull_back(real* v, int n, ext s2, real radius = 1.0f) {
  if (!(s2 > 1.0)) return false;
  const ext factor = static_cast<ext>(radius) / static_cast<ext>(ssqrt(s2));
  for (int d = 0; d < n; ++d) v[d] = sgl(static_cast<ext>(v[d]) * factor);
  return true;
}

// v[0..n-1] onto the unit circle when its own squared length exceeds 1.
inline bool onto_unit_circle(real* v, int n) { return pull_back(v, n, squared_length(v, n)); }

}  // namespace kestal
