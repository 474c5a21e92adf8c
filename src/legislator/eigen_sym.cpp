#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "legislator/legislator.hpp"
#include "records/records.hpp"

// LAPACK's single-precision symmetric eigen driver; the two trailing
// arguments are the hidden lengths of the character arguments.
extern "C" void ssyev_(const char* jobz, const char* uplo, const int* n, float* a, const int* lda, float* w,
                       float* work, const int* lwork, int* info, std::size_t jobz_len, std::size_t uplo_len);

namespace kestal {

namespace {
// Workspace for every order up to kCovDim: at least (block size + 2) * n for
// the block sizes of the reference LAPACK (32), so the routine runs with the
// block size it would pick after a workspace query.
constexpr int kEigenWork = 64 * kCovDim;
}  // namespace

int eigen_sym(int n, const real* A, int lda, real* lambda, real* z) {
  if (n > lda || n > kCovDim) return 10 * n;
  if (n <= 0) return 0;
  // LAPACK overwrites its matrix with the eigenvectors: hand it a copy (the
  // lower triangle is all it reads).
  for (int q = 0; q < n; ++q)
    for (int p = q; p < n; ++p) z[q * n + p] = A[q * lda + p];
  std::array<float, kEigenWork> work;
  const int lwork = kEigenWork;
  int info = 0;
  ssyev_("V", "L", &n, z, &n, lambda, work.data(), &lwork, &info, 1, 1);
  if (info < 0) {
    std::fprintf(stderr, "kestal: ssyev argument %d is invalid (order %d)\n", -info, n);
    std::abort();  // a programming error, not a numerical outcome
  }
  return info;
}

void eigen_status_warning(int info, const char* caller, int n) {
  if (info == 0) return;
  warn(std::string(caller) + ": eigen-decomposition of order " + std::to_string(n) + " returned status " +
       std::to_string(info) + "; eigenpairs used as returned");
}

}  // namespace kestal
