#include <cassert>
#include <cmath>

#include "legislator/legislator.hpp"
#include "store/arrays.hpp"

namespace kestal {

DecompositionStatus pseudo_inverse(int n, const real* a, int lda, real cutoff, SumOrder order,
                                   const char* caller, real* out, int ldo, LapackWork& work) {
  assert(n >= 0 && n <= kMaxParams);
  std::array<real, kMaxParams> lambda{};
  std::array<real, kMaxParams * kMaxParams> z{};
  DecompositionStatus status = eigen_status(eigen_sym(n, a, lda, lambda.data(), z.data(), work), caller, n);
  const bool down = order == SumOrder::kLastFirst;
  for (int q = 1; q <= n; ++q) {
    for (int p = 1; p <= n; ++p) {
      ext s = 0.0;
      for (int i = 1; i <= n; ++i) {
        const int k = down ? n + 1 - i : i;
        const real lk = at1(lambda, k);
        if (!(std::fabs(lk) > cutoff)) continue;
        const real* zk = z.data() + (k - 1) * n;
        s += static_cast<ext>(zk[p - 1]) * static_cast<ext>(zk[q - 1]) / static_cast<ext>(lk);
      }
      out[(q - 1) * ldo + (p - 1)] = sgl(s);
    }
  }
  return status;
}

}  // namespace kestal
