#include "likelihood/vexp.hpp"

#include "likelihood/lanes.hpp"

namespace kestal {

namespace {

// Blocks of a fixed length, so that the lane loop has a known trip count.
constexpr int kBlock = 64;

}  // namespace

KESTAL_LANE_CLONES void sexp_block(const real* x, real* out, long n) {
  long i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    std::int64_t unsure = 0;
    for (int t = 0; t < kBlock; ++t) {
      const ext xd = static_cast<ext>(x[i + t]);
      const ext y = vexp_core(xd);
      unsure |= vexp_unsure(xd, y);
      out[i + t] = sgl(y);
    }
    if (unsure)
      for (int t = 0; t < kBlock; ++t) out[i + t] = vexp_single(x[i + t]);
  }
  for (; i < n; ++i) out[i] = vexp_single(x[i]);
}

}  // namespace kestal
