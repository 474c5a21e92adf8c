// search_beta and search_weight2: the step searches for beta and the second-dimension weight.
#include <vector>

#include "likelihood/likelihood.hpp"
#include "store/arrays.hpp"

namespace kestal {

namespace {

constexpr int kSearchSteps = 15;    // steps of each direction, no convergence test
constexpr real kStepFactor = 0.5f;  // step factor after a failed step (exact)
constexpr int kRefinements = 8;     // refined searches: down to 1/256 of the first step

}  // namespace

real weight_search(real p0, real d0, const std::function<ext(real p)>& objective,
                   const std::function<void(ext best, ext trial)>& on_step, int refinements) {
  real p = p0;
  const ext l0 = objective(p);
  p = p + d0;
  ext lp = objective(p);
  p = p - d0 - d0;
  ext lm = objective(p);
  p = p + d0;  // back at p0, up to the rounding of the four steps
  // Refined: while neither neighbour fits better, look again at half the step.
  for (int r = 0; r < refinements && !(lp > l0) && !(lm > l0); ++r) {
    d0 = d0 * kStepFactor;
    p = p + d0;
    lp = objective(p);
    p = p - d0 - d0;
    lm = objective(p);
    p = p + d0;
  }

  real step = d0;
  ext best = l0;
  if (lp > l0) {
    p = p + d0;
    ext cur = objective(p);  // p0 + d0 evaluated again
    for (int s = 0; s < kSearchSteps; ++s) {
      p = p + step;
      const ext l = objective(p);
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
    ext cur = objective(p);
    for (int s = 0; s < kSearchSteps; ++s) {
      p = p - step;
      const ext l = objective(p);
      if (l < cur) {
        p = p + step;
        step = step * kStepFactor;
      } else if (l > cur) {
        cur = l;
      }
    }
  }
  return p;
}

namespace {

WeightsFound search_weight(const LoglikData& data, std::span<const real> w0, Workers& workers, int k, real d0,
                           const SearchObserver& observer) {
  WeightsFound found;
  found.w.assign(w0.begin(), w0.end());
  std::vector<real>& w = found.w;  // the trial's weights while the search runs
  const int refinements = observer.refine ? kRefinements : 0;
  const real p = weight_search(
      at1(w, k), d0,
      [&](real trial) {
        at1(w, k) = trial;
        try {
          found.last = total_loglik(data, w, workers);
        } catch (Stop& s) {
          name_weights(s, w);
          throw;
        }
        if (observer.fit) observer.fit(found.last, w);
        return static_cast<ext>(found.last.rounded);
      },
      observer.step, refinements);
  at1(w, k) = p;
  return found;
}

}  // namespace

WeightsFound search_beta(const LoglikData& data, std::span<const real> w, Workers& workers,
                         const SearchObserver& observer) {
  return search_weight(data, w, workers, data.ns + 1, 0.1f, observer);
}

WeightsFound search_weight2(const LoglikData& data, std::span<const real> w, Workers& workers,
                            const SearchObserver& observer) {
  return search_weight(data, w, workers, 2, 0.01f, observer);
}

}  // namespace kestal
