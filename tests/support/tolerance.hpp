// The suite's one relative tolerance.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kestal::testing {

// |a - b| <= rel * max(|b|, floor): `rel` of the expected value b, and no
// less than rel * floor, so that values near 0 are compared on the scale of
// `floor` (1 unless given). Use as EXPECT_TRUE(near_rel(a, b, rel)) << ...
inline ::testing::AssertionResult near_rel(double a, double b, double rel, double floor = 1.0) {
  const double tol = rel * std::max(std::fabs(b), floor);
  if (std::fabs(a - b) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs " << b << " (tolerance " << tol << ")";
}

}  // namespace kestal::testing
