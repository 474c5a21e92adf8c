#include "lapack/lapack.hpp"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

// LAPACK's Fortran entries. gfortran (8 and later) appends the lengths of the
// character arguments as hidden size_t arguments after the others.
extern "C" {
void sgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, float* a, const int* lda,
             float* s, float* u, const int* ldu, float* vt, const int* ldvt, float* work, const int* lwork,
             int* info, std::size_t jobu_len, std::size_t jobvt_len);
void ssyev_(const char* jobz, const char* uplo, const int* n, float* a, const int* lda, float* w, float* work,
            const int* lwork, int* info, std::size_t jobz_len, std::size_t uplo_len);
void dsyevr_(const char* jobz, const char* range, const char* uplo, const int* n, double* a, const int* lda,
             const double* vl, const double* vu, const int* il, const int* iu, const double* abstol, int* m,
             double* w, double* z, const int* ldz, int* isuppz, double* work, const int* lwork, int* iwork,
             const int* liwork, int* info, std::size_t jobz_len, std::size_t range_len, std::size_t uplo_len);
}

namespace kestal {

namespace {

// The one check of info: a rejected argument aborts, anything else is the
// caller's.
int checked(const char* routine, int info, int n) {
  if (info < 0) {
    std::fprintf(stderr, "kestal: %s argument %d is invalid (order %d)\n", routine, -info, n);
    std::abort();  // a programming error, not a numerical outcome
  }
  return info;
}

template <class T>
T* sized(std::vector<T>& v, std::size_t size) {
  if (v.size() < size) v.resize(size);
  return v.data();
}

}  // namespace

LapackWork::Sizes* LapackWork::find(char routine, int rows, int cols) {
  for (Shape& s : shapes_)
    if (s.routine == routine && s.rows == rows && s.cols == cols) return &s.sizes;
  return nullptr;
}

void LapackWork::keep(char routine, int rows, int cols, Sizes sizes) {
  shapes_.push_back(Shape{routine, rows, cols, sizes});
}

int lapack_right_singular_vectors(int n, int D, float* W, float* vt, LapackWork& work) {
  const int mn = n < D ? n : D;
  // JOBVT = 'S' gives the first min(n, D) rows of V'; with fewer rows than
  // columns all D rows are asked for, so that row D always exists.
  // JOBU = 'N': the left vectors are not formed. V' is the same to the bit
  // as with 'S': on every path the routine bidiagonalizes the same matrix
  // (A, or the R of its QR factorization) in the same way, and the bidiagonal
  // QR iteration computes its rotations from the bidiagonal alone, applying
  // them to V' and, when asked, separately to U.
  const char jobu = 'N';
  const char jobvt = n >= D ? 'S' : 'A';
  const int lda = n, ldu = 1, ldvt = D;
  int info = 0;
  LapackWork::Sizes* sizes = work.find('S', n, D);
  if (!sizes) {
    const int query = -1;
    float best = 0;
    float dummy[1] = {0};  // the arrays are not read by a query
    sgesvd_(&jobu, &jobvt, &n, &D, dummy, &lda, dummy, dummy, &ldu, dummy, &ldvt, &best, &query, &info, 1, 1);
    checked("sgesvd", info, n);
    work.keep('S', n, D, LapackWork::Sizes{static_cast<int>(best), 0});
    sizes = work.find('S', n, D);
  }
  const int lwork = sizes->lwork;
  float* s = sized(work.fs, static_cast<std::size_t>(mn));
  float* u = sized(work.fu, 1);  // not referenced with JOBU = 'N'
  float* w = sized(work.fwork, static_cast<std::size_t>(lwork));
  sgesvd_(&jobu, &jobvt, &n, &D, W, &lda, s, u, &ldu, vt, &ldvt, w, &lwork, &info, 1, 1);
  return checked("sgesvd", info, n);
}

int lapack_symmetric_eigen(int n, float* z, float* lambda, LapackWork& work) {
  int info = 0;
  LapackWork::Sizes* sizes = work.find('E', n, n);
  if (!sizes) {
    const int query = -1;
    float best = 0;
    ssyev_("V", "L", &n, z, &n, lambda, &best, &query, &info, 1, 1);
    checked("ssyev", info, n);
    work.keep('E', n, n, LapackWork::Sizes{static_cast<int>(best), 0});
    sizes = work.find('E', n, n);
  }
  const int lwork = sizes->lwork;
  float* w = sized(work.fwork, static_cast<std::size_t>(lwork));
  ssyev_("V", "L", &n, z, &n, lambda, w, &lwork, &info, 1, 1);
  return checked("ssyev", info, n);
}

int lapack_symmetric_eigen_range(int n, int il, int iu, double* a, double* lambda, double* z, int& m,
                                 LapackWork& work) {
  const double vl = 0, vu = 0, abstol = 0;
  int info = 0;
  int* isuppz = sized(work.isuppz, 2 * static_cast<std::size_t>(iu - il + 1));
  LapackWork::Sizes* sizes = work.find('R', n, iu - il + 1);
  if (!sizes) {
    int lwork = -1, liwork = -1, isize = 0;
    double size = 0;
    dsyevr_("V", "I", "U", &n, a, &n, &vl, &vu, &il, &iu, &abstol, &m, lambda, z, &n, isuppz, &size, &lwork,
            &isize, &liwork, &info, 1, 1, 1);
    checked("dsyevr", info, n);
    work.keep('R', n, iu - il + 1, LapackWork::Sizes{static_cast<int>(size), isize});
    sizes = work.find('R', n, iu - il + 1);
  }
  const int lwork = sizes->lwork, liwork = sizes->liwork;
  double* w = sized(work.dwork, static_cast<std::size_t>(lwork));
  int* iw = sized(work.iwork, static_cast<std::size_t>(liwork));
  dsyevr_("V", "I", "U", &n, a, &n, &vl, &vu, &il, &iu, &abstol, &m, lambda, z, &n, isuppz, w, &lwork, iw,
          &liwork, &info, 1, 1, 1);
  return checked("dsyevr", info, n);
}

}  // namespace kestal
