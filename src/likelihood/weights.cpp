// sigmas and wint: the step searches for beta and the second-dimension weight.
#include "likelihood/likelihood.hpp"
#include "records/records.hpp"

namespace kestal {

namespace {

constexpr int kSearchSteps = 15;    // steps of each direction, no convergence test
constexpr real kStepFactor = 0.5f;  // step factor after a failed step (exact)

}  // namespace

void weight_search(Files& files, real& p, real d0, const std::function<ext()>& objective) {
  static const Layout kTrace("(2F15.3)");

  const ext l0 = objective();
  p = p + d0;
  const ext lp = objective();
  p = p - d0 - d0;
  const ext lm = objective();
  p = p + d0;  // back at p0, up to the rounding of the four steps

  real step = d0;
  ext best = l0;
  if (lp > l0) {
    p = p + d0;
    ext cur = objective();  // p0 + d0 evaluated again
    for (int s = 0; s < kSearchSteps; ++s) {
      p = p + step;
      const ext l = objective();
      if (l < cur) {
        p = p - step;
        step = step * kStepFactor;
      } else if (l > cur) {
        cur = l;
      }
      files.console.line(write_record(kTrace, {cur, l}));
    }
    best = cur;
  }
  if (lm > best) {
    p = p - step;
    ext cur = objective();
    for (int s = 0; s < kSearchSteps; ++s) {
      p = p - step;
      const ext l = objective();
      if (l < cur) {
        p = p + step;
        step = step * kStepFactor;
      } else if (l > cur) {
        cur = l;
      }
    }
  }
}

namespace {

void search_weight(Store& st, Files& files, Workers& workers, int k, real d0, real& loglik, WorkVector& grad,
                   int nfirst, int nlast, const NormalTables& tab) {
  weight_search(files, st.w(k), d0, [&]() {
    plog(st, files, workers, loglik, grad, nfirst, nlast, tab);
    return static_cast<ext>(loglik);
  });
}

}  // namespace

void sigmas(Store& st, Files& files, Workers& workers, real& loglik, WorkVector& grad, int nfirst, int nlast,
            const NormalTables& tab) {
  search_weight(st, files, workers, st.ns + 1, 0.1f, loglik, grad, nfirst, nlast, tab);
}

void wint(Store& st, Files& files, Workers& workers, real& loglik, WorkVector& grad, int nfirst, int nlast,
          const NormalTables& tab) {
  search_weight(st, files, workers, 2, 0.01f, loglik, grad, nfirst, nlast, tab);
}

}  // namespace kestal
