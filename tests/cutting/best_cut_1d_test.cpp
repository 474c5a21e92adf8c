// The best cut on a line: best_cut_for_polarity for one polarity, best_cut_1d over both.
// Expected cuts and counts are derived by hand from the positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "cutting/cutting.hpp"
#include "simulate/simulate.hpp"

namespace kestal {
namespace {

struct Counts {
  int correct_above, wrong_above, correct_below, wrong_below;
  bool operator==(const Counts&) const = default;
};

Counts counts_of(const CutResult& r) {
  return Counts{r.correct_above, r.wrong_above, r.correct_below, r.wrong_below};
}

void PrintTo(const Counts& c, std::ostream* os) {
  *os << "(" << c.correct_above << "," << c.wrong_above << "," << c.correct_below << "," << c.wrong_below
      << ")";
}

struct LineCase {
  const char* name;
  std::vector<real> positions;
  std::vector<int> codes;
  int below_code, above_code;
  real want_cut;
  Counts want;
};

class Jan11ptCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(Jan11ptCases, ChoosesCutAndCounts) {
  const LineCase& c = GetParam();
  const int n = static_cast<int>(c.positions.size());
  CutScratch scratch;
  const CutResult r =
      best_cut_for_polarity(n, c.positions.data(), c.codes.data(), c.below_code, c.above_code, scratch);
  EXPECT_EQ(r.cut, c.want_cut);
  EXPECT_EQ(counts_of(r), c.want);
}

// Positions -150, ..., -1 with one nay vote at the top and nobody else
// voting: all 150 cuts are error-free, rsort keeps their order, and only the
// first 101 are candidates. The nearest to the origin among those is cut 101,
// between -51 and -50 (the overall nearest, -1.5, is never considered).
LineCase many_ties() {
  LineCase c{"more_than_101_ties", {}, {}, 1, 6, -50.5f, {1, 0, 0, 0}};
  for (int k = 1; k <= 150; ++k) {
    c.positions.push_back(static_cast<real>(k - 151));
    c.codes.push_back(k == 150 ? 6 : 0);
  }
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Line, Jan11ptCases,
    ::testing::Values(
        // The only cut lies 0.001 below the legislator, who is above it.
        LineCase{"one_yea", {0.5f}, {1}, 1, 6, 0.499f, {0, 1, 0, 0}},
        LineCase{"one_nay", {0.5f}, {6}, 1, 6, 0.499f, {1, 0, 0, 0}},
        LineCase{"separated", {-1, 1}, {1, 6}, 1, 6, 0.0f, {1, 0, 1, 0}},
        LineCase{"separated_other_polarity", {-1, 1}, {6, 1}, 6, 1, 0.0f, {1, 0, 1, 0}},
        // Cuts -1.001 and 0.5 each misclassify one of three; 0.5 is nearer 0.
        LineCase{"nearest_origin", {-1, 0, 1}, {6, 1, 6}, 1, 6, 0.5f, {1, 0, 1, 1}},
        // -0.4 and 0.4 tie in rate and absolute value; rsort makes -0.4
        // candidate 1 and keeps it first.
        LineCase{"equal_distance",
                 {-0.6f, -0.2f, 0.2f, 0.6f},
                 {1, 6, 1, 6},
                 1,
                 6,
                 (-0.6f + -0.2f) * 0.5f,
                 {2, 1, 1, 0}},
        // Non-voters count nowhere but hold positions: error-free cuts at
        // -0.75, -0.25 and 0.5; -0.25 is nearest the origin.
        LineCase{"non_voters", {-1, -0.5f, 0, 1}, {1, 0, 0, 6}, 1, 6, -0.25f, {1, 0, 1, 0}}, many_ties()),
    [](const ::testing::TestParamInfo<LineCase>& tp) { return std::string(tp.param.name); });

struct BothCase {
  const char* name;
  std::vector<real> positions;
  std::vector<int> codes;
  int want_below, want_above;
  real want_cut;
  Counts want;
};

class Jan1ptCases : public ::testing::TestWithParam<BothCase> {};

TEST_P(Jan1ptCases, ChoosesPolarity) {
  const BothCase& c = GetParam();
  const int n = static_cast<int>(c.positions.size());
  CutScratch scratch;
  const PolarCut r = best_cut_1d(n, c.positions.data(), c.codes.data(), scratch);
  EXPECT_EQ(r.below_code, c.want_below);
  EXPECT_EQ(r.above_code, c.want_above);
  EXPECT_EQ(r.cut.cut, c.want_cut);
  EXPECT_EQ(counts_of(r.cut), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Line, Jan1ptCases,
    ::testing::Values(BothCase{"yea_below", {-1, 1}, {1, 6}, 1, 6, 0.0f, {1, 0, 1, 0}},
                      BothCase{"nay_below", {-1, 1}, {6, 1}, 6, 1, 0.0f, {1, 0, 1, 0}},
                      // Both polarities misclassify one of three ((1,6) at 0.5, (6,1) at
                      // -0.5): the tie keeps (1, 6).
                      BothCase{"tie_keeps_yea_below", {-1, 0, 1}, {6, 1, 6}, 1, 6, 0.5f, {1, 0, 1, 1}},
                      // Code 9 does not vote.
                      BothCase{
                          "code_9_not_voting", {-1, -0.5f, 0, 1}, {6, 9, 9, 1}, 6, 1, -0.25f, {1, 0, 1, 0}}),
    [](const ::testing::TestParamInfo<BothCase>& tp) { return std::string(tp.param.name); });

// Repeated calls of different sizes reuse the working tables of one scratch;
// each result depends on its own call only.
TEST(Jan11pt, ResultsIndependentOfEarlierCalls) {
  const LineCase big = many_ties();
  const std::vector<real> small_pos = {-1, 1};
  const std::vector<int> small_codes = {1, 6};
  CutScratch scratch;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(best_cut_for_polarity(150, big.positions.data(), big.codes.data(), 1, 6, scratch).cut, -50.5f);
    const CutResult r = best_cut_for_polarity(2, small_pos.data(), small_codes.data(), 1, 6, scratch);
    EXPECT_EQ(r.cut, 0.0f);
    EXPECT_EQ(counts_of(r), (Counts{1, 0, 1, 0}));
  }
}

}  // namespace
}  // namespace kestal

namespace kestal {
namespace {

// best_cuts_both against best_cut for each polarity on random lines: spread
// positions (one scan settles it), a few repeated positions (equal cuts tie
// on |cut|, the sorts settle it) and unanimous-looking votes (more than 101
// equally good cuts). Every field must match bit for bit.
TEST(BestCutsBoth, MatchesBestCutForEachPolarity) {
  sim::Rng rng(20261221u);
  for (int round = 0; round < 600; ++round) {
    const int mode = round % 3;
    const int n = 1 + rng.below(mode == 2 ? 400 : 120);
    std::vector<real> pos(static_cast<std::size_t>(n));
    for (real& p : pos) {
      p = mode == 1 ? static_cast<real>(rng.below(9) - 4) * 0.125f
                    : static_cast<real>(rng.uniform(-1.0, 1.0));
    }
    std::sort(pos.begin(), pos.end());
    std::vector<int> codes(pos.size());
    const double cut = rng.uniform(-0.5, 0.5);
    for (std::size_t q = 0; q < pos.size(); ++q) {
      const bool yea = (static_cast<double>(pos[q]) < cut) != rng.chance(mode == 2 ? 0.0 : 0.15);
      codes[q] = rng.chance(0.1) ? 9 : (yea ? 1 : 6);
    }
    codes[static_cast<std::size_t>(rng.below(n))] = rng.chance(0.5) ? 1 : 6;  // at least one vote
    CutScratch scratch;
    CutResult yea_below, nay_below;
    best_cuts_both(n, pos.data(), codes.data(), yea_below, nay_below, scratch);
    CutScratch fresh;
    const CutResult want_yea = best_cut(n, pos.data(), codes.data(), 1, 6, fresh);
    const CutResult want_nay = best_cut(n, pos.data(), codes.data(), 6, 1, fresh);
    for (const auto& [got, want] : {std::pair{yea_below, want_yea}, std::pair{nay_below, want_nay}}) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(got.cut), std::bit_cast<std::uint32_t>(want.cut))
          << "round " << round;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(got.rate), std::bit_cast<std::uint32_t>(want.rate))
          << "round " << round;
      ASSERT_EQ(counts_of(got), counts_of(want)) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace kestal
