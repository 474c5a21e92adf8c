// The warnings on legislator start coordinates: all zero in an estimated
// congress, or outside the unit circle beyond what three decimals explain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input.hpp"

namespace kestal {
namespace {

// A table drives start_coordinate_warnings, and each row states the exact messages it must return.
// The vectors lcong, x1 and x2 run in parallel with one entry per legislator row, so they must
// have equal lengths. The test adds the identification numbers itself, as 1, 2, 3 and so on.
struct Case {
  const char* name;
  int ns, nfirst, nlast;
  std::vector<int> lcong;
  std::vector<real> x1, x2;
  std::vector<std::string> want;
};

// Defined ahead of kCases, whose initialisers use both texts.
const std::string kZero =
    " are all zero, so the run starts every legislator there at the origin; "
    "`kestal start DIR` computes start coordinates from the votes";
// Begins with the parenthesis that closes "(largest norm" in the messages.
const std::string kOut = "); `kestal start DIR` computes start coordinates inside it";

// In the range case congress 3 has one coordinate of 0.5, which splits the list into 1-2 and 4-5.
// In "Outside" the norms are 1.03, 1.0 and 1.2, so two of three count. The rounded point (0.707,
// 0.708) has norm 1.0006 and passes, while 1.01 does not.
const Case kCases[] = {
    {"Fine", 2, 1, 3, {1, 1, 2, 3}, {0.5f, -0.5f, 0.0f, 0.9f}, {0.0f, 0.2f, 0.1f, 0.0f}, {}},
    {"ZeroCongressesListedAsRanges",
     2,
     1,
     5,
     {1, 2, 2, 3, 4, 5},
     {0, 0, 0, 0.5f, 0, 0},
     {0, 0, 0, 0, 0, 0},
     {"the legislator start coordinates of congresses 1-2, 4-5" + kZero}},
    {"ZeroOutsideTheRunIsFine", 2, 2, 2, {1, 1, 2}, {0, 0, 0.3f}, {0, 0, 0}, {}},
    {"OneDimensionLooksAtTheFirstOnly",
     1,
     1,
     1,
     {1, 1},
     {0, 0},
     {0.5f, 3.0f},
     {"the legislator start coordinates of congress 1" + kZero}},
    {"Outside",
     2,
     1,
     2,
     {1, 1, 2},
     {0.9f, 0.6f, -1.2f},
     {0.5f, 0.8f, 0.0f},
     {"2 legislator start coordinate(s) of congresses 1-2 lie outside the unit circle (largest norm 1.200, "
      "legislator 3 in congress 2" +
      kOut}},
    // An estimate on the circle written with three decimals is not outside.
    {"OnTheCircleRounded", 2, 1, 1, {1, 1}, {0.707f, -0.6f}, {0.708f, 0.8f}, {}},
    {"OneDimensionOutside",
     1,
     1,
     1,
     {1},
     {-1.01f},
     {0},
     {"1 legislator start coordinate(s) of congress 1 lie outside "
      "the unit circle (largest norm 1.010, legislator 1 in congress 1" +
      kOut}},
};

class StartWarnings : public ::testing::TestWithParam<Case> {};

TEST_P(StartWarnings, Messages) {
  const Case& c = GetParam();
  std::vector<int> ids;
  for (std::size_t i = 0; i < c.lcong.size(); ++i) ids.push_back(static_cast<int>(i) + 1);
  // Compares the whole list, so an empty want means that no warning may appear.
  EXPECT_EQ(start_coordinate_warnings(c.ns, c.nfirst, c.nlast, c.lcong, ids, c.x1, c.x2), c.want);
}

// GoogleTest builds test names from these, so they must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, StartWarnings, ::testing::ValuesIn(kCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace kestal
