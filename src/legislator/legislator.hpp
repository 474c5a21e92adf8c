// Legislator estimation: time values and the Legendre basis, the start
// regression, the evaluation of one legislator's votes, and the
// coefficient-by-coefficient search with its covariance matrices. Short
// names of the model's description: estimate_legislator is xint,
// legislator_loglik is prox, regress_on_basis is rega.
//
// Parameter order (covariances, outer-product sums): coefficient j of
// dimension d is parameter p = (j - 1) * ns + d.
//
// No routine here allocates once warmed up: the per-call work arrays are
// fixed-capacity values, the covariance arrays belong to the caller's
// LegislatorEstimate and the LAPACK workspace to its LegislatorScratch (it
// grows on the first call of each order and is kept). Nothing here writes a
// file or a warning: what is to be said is returned (LegislatorNotes,
// DecompositionStatus) for the caller to write in its order.
#pragma once

#include <array>
#include <cassert>
#include <span>
#include <string>
#include <vector>

#include "lapack/lapack.hpp"
#include "store/store.hpp"

namespace kestal {

// Dimensions: xleg has ns + 1 <= 3 columns.
inline constexpr int kMaxDims = 2;
// Rows of tbasis. One per congress number, so that even a legislator present
// in every congress of the range cannot overrun it (the driver refuses more
// than kMaxServed served congresses before estimation; this only guarantees
// that such a case reads and writes nothing out of bounds).
inline constexpr int kBasisRows = kMaxCongress;
// Parameters of a time path: four coefficients in each dimension.
inline constexpr int kMaxParams = 4 * kMaxDims;
// Covariance arrays are kCovDim x kCovDim, column-major: one row and column
// per parameter.
inline constexpr int kCovDim = kMaxParams;

// A small one-based, column-major matrix of fixed capacity (no allocation).
template <int R, int C>
struct FixedMat {
  std::array<real, to_size(R) * C> v{};
  real& operator()(int i, int j) {
    assert(i >= 1 && i <= R && j >= 1 && j <= C);
    return v[to_size(j - 1) * R + to_size(i - 1)];
  }
  real operator()(int i, int j) const {
    assert(i >= 1 && i <= R && j >= 1 && j <= C);
    return v[to_size(j - 1) * R + to_size(i - 1)];
  }
  void fill(real x) { v.fill(x); }
};

using Basis = FixedMat<kBasisRows, 4>;        // tbasis(l, j): (1, P1, P2, P3) at t(l)
using Coef = FixedMat<5, kMaxDims>;           // coef(j, d): j = 1 constant .. 4 cubic; row 5 unused
using Grad = FixedMat<4, kMaxDims>;           // lgrad(j, d)
using CovArrays = std::array<Mat1<real>, 4>;  // cov[m]: kCovDim x kCovDim each

// What an evaluation leaves for one served row i of the legislator: his
// position and time value xleg(i, 1..ns+1), llleg(i,1), nvleg(i,1) (votes)
// and nvleg(i,3) (votes with z < 0).
struct LegRowFit {
  int row = 0;
  std::array<real, kMaxDims + 1> x{};
  real ll = 0;
  int nv = 0, wrong = 0;
};

// Writes rows into the store: xleg(i, 1..ns+1), llleg(i,1), nvleg(i,1),
// nvleg(i,3) of every row i given.
void store_rows(Store& st, std::span<const LegRowFit> rows);

// The served rows of one legislator as his last evaluation left them, in
// served order.
struct LegRows {
  int n = 0;
  std::array<LegRowFit, kBasisRows> rows{};
  // Writes them into the store (see store_rows).
  void store_into(Store& store) const {
    store_rows(store, std::span<const LegRowFit>(rows.data(), to_size(n)));
  }
};

// One legislator as his evaluation sees him: the store (its range
// st.nfirst..st.nlast, the weights, the roll calls, the normal tables), his
// id and the time basis of the congresses he served in the range.
struct Legislator {
  const Store* st = nullptr;
  int id = 0;
  const Basis* tbasis = nullptr;
};

// The value of one evaluation: L, the single-precision running sum of
// ln Phi, over N cast votes.
struct LegFit {
  real L = 0;
  int N = 0;
};

// The results of estimate_legislator for one legislator. Construct once and
// reuse: the constructor sizes the covariance arrays, estimate_legislator
// never reallocates them.
struct LegislatorEstimate {
  std::array<real, 4> lldeg{};  // lldeg(m), m = 0..3, at index m
  int nvote = 0;                // cast votes counted by the last evaluation
  Coef coef;                    // coef(j, d)
  CovArrays cov;                // cov[m]: covariance of degree m, leading (m+1)*ns block
  long nevals = 0;              // legislator_loglik evaluations made by the call
  LegRows rows;                 // his rows as the last evaluation left them
  LegislatorEstimate();
};

// The working storage of estimate_legislator, one per thread: kept from one
// legislator to the next, holding nothing the caller reads.
struct LegislatorScratch {
  LapackWork lapack;  // workspace of the eigen-decompositions
};

// What estimate_legislator has to say besides its numbers, in the order it
// arose; the caller writes it (both empty in the usual case: kept from one
// legislator to the next, they allocate nothing then).
struct LegislatorNotes {
  // Lines for the console and the run log (the loss-check message of phase
  // 0); the caller writes each to both.
  std::vector<std::string> lines;
  // Warnings for standard error: eigen-decompositions that did not converge.
  std::vector<std::string> warnings;
};

// ---- Start values ----

// Served congresses of `id` in the store's range st.nfirst..st.nlast, their
// time values and basis: tbasis(l, 1..4) = (1, P1, P2, P3) at t(l). Returns
// nserv.
int time_basis(const Store& st, int id, Basis& tbasis);

// Start coefficients from the legislator's current positions xleg: for every
// dimension the regression on the first 2, 3 or 4 basis columns (nserv 5, 6,
// >= 7), or the first served position (nserv <= 4); constants outside the
// unit circle scaled to distance 0.75. Rows 1..4 of coef are set, row 5 is 0.
// Returns the warnings of the regressions (see pseudo_inverse), in order.
std::vector<std::string> start_values(const Store& st, int id, int nserv, const Basis& tbasis, Coef& coef,
                                      LapackWork& work);

// Least squares B = (X'X)+ X'Y on the first np (1..4) columns of X, rows
// 1..nobs; Y[0..nobs-1]. Eigenvalues of X'X at or below 0.01 in absolute value
// are dropped. B(p) is B[p-1]; entries beyond np are 0. Returns the status
// of the pseudo-inverse (under "rega").
DecompositionStatus regress_on_basis(int nobs, int np, const Basis& X, const real* Y, std::array<real, 4>& B,
                                     LapackWork& work);

// ---- Eigen-decomposition ----

// Symmetric eigen-decomposition of the leading n x n block of A (column-major,
// leading dimension lda; only the lower triangle is read; A is not changed).
// Eigenvalues ascending into lambda[0..n-1], orthonormal eigenvectors as the
// columns of z (n x n, leading dimension n). Returns 0 on success, 10 * n
// when n exceeds lda or kCovDim (nothing computed), otherwise LAPACK's
// positive info (eigenvalues that did not converge).
int eigen_sym(int n, const real* A, int lda, real* lambda, real* z, LapackWork& work);

// The status of an eigen_sym call of order n made for `caller`: its info and,
// when it is not 0, the warning that says so (the eigenpairs are used as
// they came back).
DecompositionStatus eigen_status(int info, const char* caller, int n);

// ---- Likelihood of one legislator ----

// Evaluates the time path coef (rows 1..mdeg+1) of the legislator against
// his cast votes in the store's range. Returns L and N; leaves every served
// row's results in `rows`, lgrad (all four orders; the log-likelihood
// derivative times -sqrt(2 pi) / (2 beta)) and the outer-product sums in
// cov[0] and cov[mdeg] (the leading 4 * ns blocks of all four arrays are
// cleared first).
LegFit legislator_loglik(const Legislator& leg, const Coef& coef, int mdeg, LegRows& rows, Grad& lgrad,
                         CovArrays& cov);

// ---- Estimation ----

// Estimates the time path of legislator `id` over the store's range
// st.nfirst..st.nlast, up to degree st.ndeg, into r (see LegislatorEstimate),
// with the working storage `scratch`. Reads the store only: his rows at the
// estimate are left in r.rows for the caller to store, so legislators can be
// estimated at the same time; the lines and warnings to write are left in
// `notes` (cleared first), in order. A stop of a later phase (see
// major_error) leaves the warnings that came before it there. With keep_orders
// (kestal run --accelerate), the linear, quadratic and cubic phases start
// from the start regression's coefficients (his path of the previous pass)
// instead of zero, so that a pass does not lose the slope it had.
void estimate_legislator(const Store& st, int id, LegislatorEstimate& r, LegislatorScratch& scratch,
                         LegislatorNotes& notes, bool keep_orders = false);

// The order of the eigenvalues in the sum of a pseudo-inverse: estimate_legislator sums
// from the last (k = n) down to the first, regress_on_basis from the first up.
enum class SumOrder { kLastFirst, kFirstLast };

// Pseudo-inverse of the symmetric leading n x n block (n <= kMaxParams) of
// a (column-major, leading dimension lda; the lower triangle is read) over
// the eigenvalues beyond `cutoff` in absolute value, into out (leading
// dimension ldo; out may be a itself). Every term z_p z_q / lambda_k is
// formed in double and the terms are summed in double in `order`, the sum
// stored in single. Returns the status of eigen_sym, its message naming
// `caller`.
DecompositionStatus pseudo_inverse(int n, const real* a, int lda, real cutoff, SumOrder order,
                                   const char* caller, real* out, int ldo, LapackWork& work);

// The loss-check failure of phase m: " MAJOR ERROR" and the id. Phase 0
// appends it `copies` times (the dimensions) to `lines` (for the console
// and the run log) and returns; phases 1-3 stop the run with it on the
// console (exit status 1).
void major_error(int id, int m, std::vector<std::string>& lines, int copies);

}  // namespace kestal
