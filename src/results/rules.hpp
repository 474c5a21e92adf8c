// The rules the figures, the report, the summary and the bootstrap share
// about the results' values: the position at the bound, the interval drawn
// from a standard error, and the median of a party's positions.
#pragma once

#include <cmath>
#include <span>
#include <vector>

namespace kestal::results {

// A position whose radius (in one dimension |dim1|) is at least this is at
// the model's bound, the unit circle: the phase-0 constants are pulled back
// onto it, and a path may still end beyond it.
inline constexpr double kBoundRadius = 0.9995;

// The distance of a position from the origin; dim2 NaN (one dimension)
// counts as 0.
inline double radius(double dim1, double dim2) { return std::hypot(dim1, std::isfinite(dim2) ? dim2 : 0.0); }

// Whether a position is at or beyond the bound; false without a position.
inline bool at_bound(double dim1, double dim2) {
  return std::isfinite(dim1) && radius(dim1, dim2) >= kBoundRadius;
}

// The interval drawn from an outer-product standard error: the position
// -+ 1.96 se (NaN when either is unknown). The calibration on simulated
// legislatures puts it at 3.5-4 times the bootstrap's spread.
inline constexpr double kSeMultiplier = 1.96;
struct Interval {
  double lo, hi;
};
inline Interval se_interval(double x, double se) {
  if (!std::isfinite(x) || !std::isfinite(se)) return {std::nan(""), std::nan("")};
  return {x - kSeMultiplier * se, x + kSeMultiplier * se};
}

// The median of the finite values (the mean of the two middle ones for an
// even count); NaN for none. The party medians of the figures, the report, the
// summary and the bootstrap's party statistics.
double median(std::vector<double> v);
// The same, sorting `v` in place (for a caller that reuses its buffer).
double median_in_place(std::vector<double>& v);

}  // namespace kestal::results
