// Right singular vectors of a single-precision matrix through LAPACK's sgesvd.
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cutting/cutting.hpp"
#include "records/records.hpp"

// LAPACK's Fortran entry. gfortran (8 and later) appends the lengths of the
// two character arguments as hidden size_t arguments after the others.
extern "C" void sgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, float* a,
                        const int* lda, float* s, float* u, const int* ldu, float* vt, const int* ldvt,
                        float* work, const int* lwork, int* info, std::size_t jobu_len,
                        std::size_t jobvt_len);

namespace kestal {

namespace {

// Working storage of the decomposition, one per thread, grown on demand and
// kept, with the
// optimal workspace size of every matrix shape met so far (queried once per
// shape).
struct SvdWork {
  struct Shape {
    int rows, cols, lwork;
  };
  std::vector<Shape> shapes;
  std::vector<real> s, u, work;

  int lwork_for(int rows, int cols, char jobvt) {
    for (const Shape& sh : shapes) {
      if (sh.rows == rows && sh.cols == cols) return sh.lwork;
    }
    const char jobu = 'S';
    const int lda = rows;
    const int ldu = rows;
    const int ldvt = cols;
    const int query = -1;
    int info = 0;
    float best = 0;
    float dummy[1] = {0};  // the arrays are not read by a query
    sgesvd_(&jobu, &jobvt, &rows, &cols, dummy, &lda, dummy, dummy, &ldu, dummy, &ldvt, &best, &query, &info,
            1, 1);
    if (info != 0) {
      std::fprintf(stderr, "kestal: sgesvd workspace query failed (info %d)\n", info);
      std::abort();
    }
    const int lwork = static_cast<int>(best);
    shapes.push_back(Shape{rows, cols, lwork});
    return lwork;
  }
};

SvdWork& svd_work() {
  thread_local SvdWork w;
  return w;
}

template <class T>
void grow(std::vector<T>& v, std::size_t size) {
  if (v.size() < size) v.resize(size);
}

}  // namespace

int svd_right(int n, int D, real* W, real* vt) {
  assert(n >= 1 && D >= 1);
  SvdWork& sw = svd_work();
  const int mn = n < D ? n : D;
  // JOBVT = 'S' gives the first min(n, D) rows of V'; with fewer rows than
  // columns all D rows are asked for, so that row D always exists.
  const char jobu = 'S';
  const char jobvt = n >= D ? 'S' : 'A';
  const int lwork = sw.lwork_for(n, D, jobvt);
  grow(sw.s, static_cast<std::size_t>(mn));
  grow(sw.u, static_cast<std::size_t>(n) * static_cast<std::size_t>(mn));
  grow(sw.work, static_cast<std::size_t>(lwork));

  const int lda = n;
  const int ldu = n;
  const int ldvt = D;
  int info = 0;
  sgesvd_(&jobu, &jobvt, &n, &D, W, &lda, sw.s.data(), sw.u.data(), &ldu, vt, &ldvt, sw.work.data(), &lwork,
          &info, 1, 1);
  if (info < 0) {
    std::fprintf(stderr, "kestal: sgesvd rejected argument %d\n", -info);
    std::abort();
  }
  if (info > 0) {
    warn("singular value decomposition did not converge (sgesvd info " + std::to_string(info) +
         "); the cutting-plane search goes on with the vectors it returned");
  }
  return info;
}

}  // namespace kestal
