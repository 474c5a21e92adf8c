// Legislator estimation: time values and the Legendre basis, the start
// regression, the evaluation of one legislator's votes, and the
// coefficient-by-coefficient search with its covariance matrices.
#pragma once

#include <array>

#include "store/store.hpp"

namespace kestal {

inline constexpr int kBasisRows = 152;  // room of tbasis (rows l = served congresses)

// Results of xint for one legislator.
struct XintResult {
  std::array<real, 4> lldeg{};  // lldeg(m) m = 0..3 at index m
  int nvote = 0;
  Mat1<real> coef;              // 5 x ns: coef(j, d), j = 1 constant .. 4 cubic
  std::array<Mat1<real>, 4> cov;  // cov[m]: covariance of degree m, leading (m+1)*ns block used
};

// Served congresses of `id` in nfirst..nlast, their time values and basis.
// tbasis(l, 1..4) = (1, P1, P2, P3) at t(l); returns nserv.
int time_basis(int id, int nfirst, int nlast, Mat1<real>& tbasis);

// Least squares B = (X'X)+ X'Y with the eigenvalue cut-off 0.01. X is
// kBasisRows x >= np (X(k, p)), Y[0..nobs-1], B[0..151] (B(np+1..152) = 0).
void rega(int nobs, int np, const Mat1<real>& X, const real* Y, real* B);

// Symmetric eigen-decomposition of the leading n x n block of A (lower
// triangle used; A is not changed): eigenvalues ascending into lambda[0..n-1],
// eigenvectors as the columns of z (n x n, leading dimension n). Returns
// LAPACK's info.
int eigen_sym(int n, const real* A, int lda, real* lambda, real* z);

// Evaluates the time path coef (rows 1..mdeg+1) of `id` against his votes.
void prox(int id, const Mat1<real>& tbasis, const Mat1<real>& coef, int mdeg, int nfirst,
          int nlast, const NormalTables& tab, real& L, int& N, Mat1<real>& lgrad,
          std::array<Mat1<real>, 4>& cov);

// Estimates the time path of legislator `id`.
void xint(int id, int nfirst, int nlast, int ndeg, const NormalTables& tab, XintResult& r);

}  // namespace kestal
