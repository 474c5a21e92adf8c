// search_beta and search_weight2: the step searches for beta and the second-dimension weight.
#include "likelihood/likelihood.hpp"

namespace kestal {

namespace {

constexpr int kSearchSteps = 15;    // steps of each direction, no convergence test
constexpr real kStepFactor = 0.5f;  // step factor after a failed step (exact)
constexpr int kRefinements = 8;     // refined searches: down to 1/256 of the first step

}  // namespace

void weight_search(real& p, real d0, const std::function<ext()>& objective,
                   const std::function<void(ext best, ext trial)>& on_step, int refinements) {
  const ext l0 = objective();
  p = p + d0;
  ext lp = objective();
  p = p - d0 - d0;
  ext lm = objective();
  p = p + d0;  // back at p0, up to the rounding of the four steps
  // Refined: while neither neighbour fits better, look again at half the step.
  for (int r = 0; r < refinements && !(lp > l0) && !(lm > l0); ++r) {
    d0 = d0 * kStepFactor;
    p = p + d0;
    lp = objective();
    p = p - d0 - d0;
    lm = objective();
    p = p + d0;
  }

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
      if (on_step) on_step(cur, l);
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

LoglikFit search_weight(Store& st, Workers& workers, int k, real d0, const SearchObserver& observer) {
  LoglikFit last;
  const int refinements = observer.refine ? kRefinements : 0;
  weight_search(
      st.w(k), d0,
      [&]() {
        last = total_loglik(st, workers);
        if (observer.fit) observer.fit(last);
        return static_cast<ext>(last.rounded);
      },
      observer.step, refinements);
  return last;
}

}  // namespace

LoglikFit search_beta(Store& st, Workers& workers, const SearchObserver& observer) {
  return search_weight(st, workers, st.ns + 1, 0.1f, observer);
}

LoglikFit search_weight2(Store& st, Workers& workers, const SearchObserver& observer) {
  return search_weight(st, workers, 2, 0.01f, observer);
}

}  // namespace kestal
