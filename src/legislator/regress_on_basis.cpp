#include "legislator/legislator.hpp"
#include "store/arrays.hpp"

#include <cmath>

namespace kestal {

DecompositionStatus regress_on_basis(int nobs, int np, const Basis& X, const real* Y, std::array<real, 4>& B,
                                     LapackWork& work) {
  assert(np >= 1 && np <= 4 && nobs >= 0 && nobs <= kBasisRows);
  B.fill(0.0f);

  // A = X'X, sums in double.
  std::array<real, 16> A{};
  for (int q = 1; q <= np; ++q) {
    for (int p = 1; p <= np; ++p) {
      ext s = 0.0;
      for (int k = 1; k <= nobs; ++k) s += static_cast<ext>(X(k, p)) * static_cast<ext>(X(k, q));
      at0(A, (q - 1) * np + (p - 1)) = sgl(s);
    }
  }

  // Pseudo-inverse over the eigenvalues beyond the cut-off, k = 1..np.
  const real cutoff = 0.01f;  // 0.0099999998: drops near-singular directions of X'X
  std::array<real, 16> ainv{};
  DecompositionStatus status =
      pseudo_inverse(np, A.data(), np, cutoff, SumOrder::kFirstLast, "rega", ainv.data(), np, work);

  // H = Ainv X', observations from nobs down to 1.
  std::array<real, 4 * kBasisRows> h{};
  for (int k = nobs; k >= 1; --k) {
    for (int p = 1; p <= np; ++p) {
      ext s = 0.0;
      for (int q = 1; q <= np; ++q)
        s += static_cast<ext>(at0(ainv, (q - 1) * np + (p - 1))) * static_cast<ext>(X(k, q));
      at0(h, (k - 1) * 4 + (p - 1)) = sgl(s);
    }
  }

  // B = H Y.
  for (int p = 1; p <= np; ++p) {
    ext s = 0.0;
    for (int k = 1; k <= nobs; ++k)
      s += static_cast<ext>(Y[k - 1]) * static_cast<ext>(at0(h, (k - 1) * 4 + (p - 1)));
    at1(B, p) = sgl(s);
  }
  return status;
}

}  // namespace kestal
