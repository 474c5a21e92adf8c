// The LAPACK routines the program calls, declared once here and called only
// through these wrappers, which share three rules:
//   * the library: the reference LAPACK and BLAS found at configure time,
//     linked to this library only;
//   * workspace: every routine runs with the workspace its own query asks
//     for at that shape (the query is made once per shape and kept); the
//     arrays live in the caller's LapackWork, which grows on demand and is
//     kept, so a warmed-up caller allocates nothing;
//   * info: a negative info (an argument the routine rejected) is a
//     programming error: a message on standard error names the routine, the
//     argument and the order, and the program aborts; a positive info (no
//     convergence) is returned, and the caller decides what to report.
// A LapackWork belongs to one thread at a time.
#pragma once

#include <string>
#include <vector>

namespace kestal {

// What a decomposition of the numeric layers tells its caller: LAPACK's info
// (0 success, positive: no convergence, the results used as returned) and,
// when it is not 0, the warning to pass on. Nothing below the driver writes
// a warning: the caller holds it with the item's other output.
struct DecompositionStatus {
  int info = 0;
  std::string message;  // empty when info is 0
  bool ok() const { return info == 0; }
};

class LapackWork {
 public:
  // Workspace sizes the routine `routine` asked for at this shape, or -1
  // when it was not asked yet.
  struct Sizes {
    int lwork = -1, liwork = -1;
  };
  Sizes* find(char routine, int rows, int cols);
  void keep(char routine, int rows, int cols, Sizes sizes);

  std::vector<float> fwork, fs, fu;
  std::vector<double> dwork;
  std::vector<int> iwork, isuppz;

 private:
  struct Shape {
    char routine;
    int rows, cols;
    Sizes sizes;
  };
  std::vector<Shape> shapes_;
};

// Right singular vectors of the n x D single-precision matrix W
// (column-major, leading dimension n; overwritten) by sgesvd: vt receives
// the D x D matrix V' (row r = right singular vector of the r-th singular
// value, descending; with n < D all D rows). Returns info.
int lapack_right_singular_vectors(int n, int D, float* W, float* vt, LapackWork& work);

// Eigenvalues (ascending, lambda[0..n-1]) and orthonormal eigenvectors (the
// columns of z, n x n) of the symmetric n x n single-precision matrix held
// in the lower triangle of z (overwritten) by ssyev. Returns info.
int lapack_symmetric_eigen(int n, float* z, float* lambda, LapackWork& work);

// The eigenpairs il..iu (1-based, ascending) of the symmetric n x n
// double-precision matrix a (column-major, upper triangle read; destroyed)
// by dsyevr: eigenvalues into lambda[0..], eigenvectors into the columns of
// z (n x (iu - il + 1)); m receives the number found. Returns info.
int lapack_symmetric_eigen_range(int n, int il, int iu, double* a, double* lambda, double* z, int& m,
                                 LapackWork& work);

}  // namespace kestal
