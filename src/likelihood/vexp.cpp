// The block form of the exact single-precision exponential for double
// arguments (vexp.hpp), built for each instruction set.
#include "likelihood/vexp.hpp"

#include "likelihood/lanes.hpp"

namespace kestal {

KESTAL_LANE_CLONES void sexp_block(const double* x, real* out, int n) {
  std::int64_t unsure = 0;
  for (int t = 0; t < n; ++t) {
    const double y = vexp_core(x[t]);
    unsure |= vexp_unsure(x[t], y);
    out[t] = static_cast<real>(y);
  }
  if (unsure == 0) return;
  for (int t = 0; t < n; ++t) {
    if (vexp_unsure(x[t], vexp_core(x[t]))) out[t] = sexp(x[t]);
  }
}

KESTAL_LANE_CLONES void sexp_block(const real* x, real* out, int n) {
  std::int64_t unsure = 0;
  for (int t = 0; t < n; ++t) {
    const double xd = static_cast<double>(x[t]);
    const double y = vexp_core(xd);
    unsure |= vexp_unsure(xd, y);
    out[t] = static_cast<real>(y);
  }
  if (unsure == 0) return;
  for (int t = 0; t < n; ++t) {
    const double xd = static_cast<double>(x[t]);
    if (vexp_unsure(xd, vexp_core(xd))) out[t] = sexp(xd);
  }
}

}  // namespace kestal
