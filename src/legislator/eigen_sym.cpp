#include <string>

#include "legislator/legislator.hpp"

namespace kestal {

int eigen_sym(int n, const real* A, int lda, real* lambda, real* z, LapackWork& work) {
  if (n > lda || n > kCovDim) return 10 * n;
  if (n <= 0) return 0;
  // LAPACK overwrites its matrix with the eigenvectors: hand it a copy (the
  // lower triangle is all it reads).
  for (int q = 0; q < n; ++q)
    for (int p = q; p < n; ++p) z[q * n + p] = A[q * lda + p];
  return lapack_symmetric_eigen(n, z, lambda, work);
}

DecompositionStatus eigen_status(int info, const char* caller, int n) {
  DecompositionStatus status;
  status.info = info;
  if (info != 0)
    status.message = std::string(caller) + ": eigen-decomposition of order " + std::to_string(n) +
                     " returned status " + std::to_string(info) + "; eigenpairs used as returned";
  return status;
}

}  // namespace kestal
