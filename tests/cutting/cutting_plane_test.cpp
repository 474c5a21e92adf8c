// Cutting planes: error-free start directions, the choice among iterations,
// and the search on generated two-dimensional roll calls.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "cutting/cutting.hpp"
#include "simulate/simulate.hpp"

namespace kestal {
namespace {

Mat1<real> coords(const std::vector<std::array<real, 2>>& pts) {
  Mat1<real> x(static_cast<int>(pts.size()), 2);
  for (int i = 1; i <= x.rows(); ++i) {
    x(i, 1) = pts[static_cast<std::size_t>(i - 1)][0];
    x(i, 2) = pts[static_cast<std::size_t>(i - 1)][1];
  }
  return x;
}

struct PlaneCase {
  const char* name;
  std::vector<std::array<real, 2>> pts;
  std::vector<int> codes;
  real want_cut, want_yea_mean, want_nay_mean;
  int want_below, want_above;
};

class SeparatedAtStart : public ::testing::TestWithParam<PlaneCase> {};

// The first axis already separates the votes: the search is not run, the
// normal stays (1, 0) and the projections are the first coordinates.
TEST_P(SeparatedAtStart, KeepsStartAxis) {
  const PlaneCase& c = GetParam();
  const Mat1<real> x = coords(c.pts);
  const real start[2] = {1, 0};
  CutScratch scratch;
  const CutPlane p = cutting_plane(x.rows(), 2, x, start, c.codes.data(), scratch);
  EXPECT_EQ(p.normal[0], 1.0f);
  EXPECT_EQ(p.normal[1], 0.0f);
  EXPECT_EQ(p.cut, c.want_cut);
  EXPECT_FLOAT_EQ(p.yea_mean, c.want_yea_mean);
  EXPECT_FLOAT_EQ(p.nay_mean, c.want_nay_mean);
  EXPECT_EQ(p.below_code, c.want_below);
  EXPECT_EQ(p.above_code, c.want_above);
  EXPECT_EQ(p.nerr, 0);
  EXPECT_EQ(p.nvot, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Plane, SeparatedAtStart,
    ::testing::Values(PlaneCase{"four_legislators",
                                {{-0.5f, 0.1f}, {-0.2f, -0.3f}, {0.3f, 0.2f}, {0.6f, -0.1f}},
                                {1, 1, 6, 6},
                                (-0.2f + 0.3f) * 0.5f,
                                -0.35f,
                                0.45f,
                                1,
                                6},
                      PlaneCase{"nays_below",
                                {{-0.5f, 0.1f}, {-0.2f, -0.3f}, {0.3f, 0.2f}, {0.6f, -0.1f}},
                                {6, 6, 1, 1},
                                (-0.2f + 0.3f) * 0.5f,
                                0.45f,
                                -0.35f,
                                6,
                                1},
                      // A non-voter between the sides adds the error-free cut -0.1, nearer
                      // the origin than 0.15, and counts in neither mean.
                      PlaneCase{"non_voter_between",
                                {{-0.5f, 0.1f}, {-0.2f, -0.3f}, {0.0f, 0.9f}, {0.3f, 0.2f}, {0.6f, -0.1f}},
                                {1, 1, 0, 6, 6},
                                -0.1f,
                                -0.35f,
                                0.45f,
                                1,
                                6}),
    [](const ::testing::TestParamInfo<PlaneCase>& tp) { return std::string(tp.param.name); });

struct ChoiceCase {
  const char* name;
  std::vector<int> errors;
  int want;
};

class IterationChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(IterationChoice, LastOfLeadingRunInSortedOrder) {
  const ChoiceCase& c = GetParam();
  EXPECT_EQ(fewest_errors_iteration(c.errors.data(), static_cast<int>(c.errors.size())), c.want);
}

std::vector<int> with_tail(std::vector<int> head, int tail_value) {
  while (head.size() < 25) head.push_back(tail_value);
  return head;
}

INSTANTIATE_TEST_SUITE_P(
    Search, IterationChoice,
    ::testing::Values(
        // Sorted iteration numbers 2, 5, 3, 1, ...: the fourth key is the
        // first above 2, so iteration 3 is chosen (not 2 or 5).
        ChoiceCase{"ties", with_tail({3, 2, 2, 5, 2}, 4), 3}, ChoiceCase{"all_equal", with_tail({}, 7), 25},
        ChoiceCase{"first_best", with_tail({1}, 2), 1}, ChoiceCase{"last_best", with_tail({}, 3), 25},
        ChoiceCase{"single_iteration", {4}, 1}),
    [](const ::testing::TestParamInfo<ChoiceCase>& tp) { return std::string(tp.param.name); });

// Errors of the projections on z, classified as cutting_plane does it.
int errors_along(const Mat1<real>& x, const real* z, const std::vector<int>& codes, real& cut, int& below,
                 int& above) {
  const int n = x.rows();
  std::vector<real> y(static_cast<std::size_t>(n));
  std::vector<int> idx(static_cast<std::size_t>(n)), sorted(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const auto ui = static_cast<std::size_t>(i - 1);
    y[ui] = static_cast<real>(static_cast<double>(z[0]) * static_cast<double>(x(i, 1)) +
                              static_cast<double>(z[1]) * static_cast<double>(x(i, 2)));
    idx[ui] = i;
  }
  rsort(y.data(), n, idx.data());
  for (int p = 0; p < n; ++p) {
    const int code = codes[static_cast<std::size_t>(idx[static_cast<std::size_t>(p)] - 1)];
    sorted[static_cast<std::size_t>(p)] = code == 0 ? 9 : code;
  }
  CutScratch scratch;
  const PolarCut pc = best_cut_1d(n, y.data(), sorted.data(), scratch);
  cut = pc.cut.cut;
  below = pc.below_code;
  above = pc.above_code;
  return pc.cut.wrong_above + pc.cut.wrong_below;
}

// Generated roll calls: legislators uniform on the square, yea below the
// plane with normal (0.6, 0.8) at 0.1, a few flipped votes and non-voters.
// The first axis misclassifies many votes; the search must do better, and
// what it returns must belong together.
TEST(Search, ImprovesOnStartAxisInTwoDimensions) {
  for (unsigned seed : {11u, 12u, 13u, 14u}) {
    sim::Rng rng(seed);
    const int n = 60;
    Mat1<real> x(n, 2);
    std::vector<int> codes(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
      x(i, 1) = static_cast<real>(rng.uniform(-1.0, 1.0));
      x(i, 2) = static_cast<real>(rng.uniform(-1.0, 1.0));
      const double side = 0.6 * static_cast<double>(x(i, 1)) + 0.8 * static_cast<double>(x(i, 2)) - 0.1;
      codes[static_cast<std::size_t>(i - 1)] = side < 0 ? 1 : 6;
    }
    for (int f = 0; f < 3; ++f) {
      int& c = codes[static_cast<std::size_t>(rng.below(n))];
      c = c == 1 ? 6 : 1;
    }
    for (int f = 0; f < 5; ++f) codes[static_cast<std::size_t>(rng.below(n))] = 0;
    int votes = 0, yeas = 0;
    for (int c : codes) votes += c != 0, yeas += c == 1;
    ASSERT_GT(yeas, 0);
    ASSERT_LT(yeas, votes);

    const real axis[2] = {1, 0};
    real cut0 = 0;
    int b0 = 0, a0 = 0;
    const int start_errors = errors_along(x, axis, codes, cut0, b0, a0);
    ASSERT_GT(start_errors, 5) << "seed " << seed;

    const real start[2] = {1, 0};
    CutScratch scratch;
    const CutPlane p = cutting_plane(n, 2, x, start, codes.data(), scratch);
    EXPECT_LT(p.nerr, start_errors) << "seed " << seed;
    EXPECT_EQ(p.nvot, votes);
    EXPECT_NEAR(std::hypot(p.normal[0], p.normal[1]), 1.0, 1e-5);

    // The restored normal reproduces the returned cut, polarity and errors.
    real cut = 0;
    int below = 0, above = 0;
    EXPECT_EQ(errors_along(x, p.normal.data(), codes, cut, below, above), p.nerr) << "seed " << seed;
    EXPECT_EQ(cut, p.cut);
    EXPECT_EQ(below, p.below_code);
    EXPECT_EQ(above, p.above_code);

    // Mean projections of the yea and the nay voters on that normal.
    double ysum = 0, nsum = 0;
    int ny = 0, nn = 0;
    for (int i = 1; i <= n; ++i) {
      const real y = static_cast<real>(static_cast<double>(p.normal[0]) * static_cast<double>(x(i, 1)) +
                                       static_cast<double>(p.normal[1]) * static_cast<double>(x(i, 2)));
      const int c = codes[static_cast<std::size_t>(i - 1)];
      if (c == 1) ysum += static_cast<double>(y), ++ny;
      if (c == 6) nsum += static_cast<double>(y), ++nn;
    }
    EXPECT_FLOAT_EQ(p.yea_mean, static_cast<real>(ysum / ny));
    EXPECT_FLOAT_EQ(p.nay_mean, static_cast<real>(nsum / nn));
  }
}

// A roll call the first axis misclassifies but a plane separates exactly:
// the search stops at the first error-free iteration.
TEST(Search, StopsAtErrorFreeIteration) {
  // Yea exactly where x1 + x2 < 0.
  const Mat1<real> x = coords({{-0.9f, 0.3f},
                               {0.5f, -0.8f},
                               {-0.2f, -0.1f},
                               {0.4f, -0.1f},
                               {-0.6f, 0.9f},
                               {0.7f, 0.1f},
                               {0.1f, 0.2f},
                               {-0.3f, 0.8f}});
  const std::vector<int> codes = {1, 1, 1, 6, 6, 6, 6, 6};
  const real start[2] = {1, 0};
  CutScratch scratch;
  const CutPlane p = cutting_plane(x.rows(), 2, x, start, codes.data(), scratch);
  EXPECT_EQ(p.nerr, 0);
  EXPECT_EQ(p.nvot, 8);
  real cut = 0;
  int below = 0, above = 0;
  EXPECT_EQ(errors_along(x, p.normal.data(), codes, cut, below, above), 0);
  EXPECT_EQ(cut, p.cut);
}

// The cloud the first iteration fits its plane to: the correctly classified
// voters and the non-voters on either side of the cut move along the normal
// onto the plane, the misclassified voters stay. From the start normal
// (1, 0) and the cut 0 a moved legislator goes to (0, x2). The new normal
// (the direction of least spread of the centred cloud) classifies every vote
// here, so the search ends with it: its bits are those of the cloud. (A
// legislator exactly on the plane keeps its coordinates; moving it would
// move it by zero, so no fixture can tell the two apart.)
TEST(Search, MovesNonVotersOnBothSidesOntoThePlane) {
  struct Leg {
    real x1, x2;
    int code;
    bool moves;
  };
  const std::vector<Leg> legs = {
      {0.5f, -0.875f, 1, false},  // a yea above the cut: misclassified
      {0.25f, 0.625f, 6, true},  {-0.75f, 0.5f, 1, true},    {-0.25f, -0.125f, 1, true},
      {0.625f, 0.0f, 6, true},   {0.375f, 0.375f, 6, true},  {0.5f, -0.875f, 1, false},  // misclassified
      {0.625f, 0.75f, 6, true},  {-0.375f, -0.75f, 0, true},  // a non-voter below the cut
      {0.25f, 0.875f, 0, true},                               // a non-voter above the cut
  };
  const int n = static_cast<int>(legs.size());
  std::vector<std::array<real, 2>> pts;
  std::vector<int> codes;
  for (const Leg& l : legs) pts.push_back({l.x1, l.x2}), codes.push_back(l.code);
  const Mat1<real> x = coords(pts);
  const real axis[2] = {1, 0};
  real cut0 = -9;
  int below0 = 0, above0 = 0;
  ASSERT_EQ(errors_along(x, axis, codes, cut0, below0, above0), 2);
  ASSERT_EQ(cut0, 0.0f);
  ASSERT_EQ(below0, 1);

  // The normal of a cloud: columns centred on their means (in double, each
  // value rounded once), then the last row of V'.
  const auto normal_of = [&](const std::vector<bool>& moves) {
    std::vector<real> w(static_cast<std::size_t>(2 * n));
    for (int i = 0; i < n; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      w[ui] = moves[ui] ? 0.0f : legs[ui].x1;
      w[static_cast<std::size_t>(n) + ui] = legs[ui].x2;
    }
    for (int d = 0; d < 2; ++d) {
      real* col = w.data() + d * n;
      double sum = 0;
      for (int i = 0; i < n; ++i) sum += static_cast<double>(col[i]);
      const double mean = sum / n;
      for (int i = 0; i < n; ++i) col[i] = static_cast<real>(static_cast<double>(col[i]) - mean);
    }
    real vt[4];
    LapackWork lapack;
    EXPECT_EQ(svd_right(n, 2, w.data(), vt, lapack).info, 0);
    return std::array<real, 2>{vt[1], vt[3]};
  };
  std::vector<bool> moves;
  for (const Leg& l : legs) moves.push_back(l.moves);
  const std::array<real, 2> want = normal_of(moves);
  // The fixture tells the rule apart: leaving either non-voter where it is
  // gives other bits.
  for (int i = 0; i < n; ++i) {
    if (legs[static_cast<std::size_t>(i)].code != 0) continue;
    std::vector<bool> kept = moves;
    kept[static_cast<std::size_t>(i)] = false;
    EXPECT_NE(normal_of(kept), want) << "legislator " << i + 1;
  }

  const real start[2] = {1, 0};
  CutScratch scratch;
  const CutPlane p = cutting_plane(n, 2, x, start, codes.data(), scratch);
  EXPECT_EQ(p.nerr, 0);
  EXPECT_EQ(p.nvot, 8);
  EXPECT_EQ(p.normal[0], want[0]);
  EXPECT_EQ(p.normal[1], want[1]);
}

}  // namespace
}  // namespace kestal
