// The geometric mean probability shared by the searches and the records.
#include <cmath>

#include <gtest/gtest.h>

#include "likelihood/likelihood.hpp"

namespace kestal {
namespace {

TEST(Gmp, ZeroVotesGiveZero) {
  EXPECT_EQ(gmp(0.0f, 0), 0.0f);
  EXPECT_EQ(gmp(-25.0f, 0), 0.0f);
}

TEST(Gmp, GeometricMeanOfTheVoteProbabilities) {
  // Ten votes of probability 1/2 each: exp(10 ln 0.5 / 10) = 0.5.
  EXPECT_NEAR(gmp(static_cast<real>(10 * std::log(0.5)), 10), 0.5f, 1e-6f);
  EXPECT_EQ(gmp(0.0f, 7), 1.0f);
}

}  // namespace
}  // namespace kestal
