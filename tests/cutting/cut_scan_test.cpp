// The one-scan choice of the best cut against the choice by the two sorts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "cutting/cut_scan.hpp"
#include "cutting/cutting.hpp"

namespace kestal {
namespace {

constexpr real kTol = 0.00001f;

// The choice by the sorts: rates sorted with their positions, the leading run
// within kTol of the lowest (at most max_cand), then the candidates' |cut|
// sorted with their numbers and the first taken. Returns the 0-based index.
int by_sorts(std::vector<real> rate, const std::vector<real>& cut, int max_cand) {
  const int n = static_cast<int>(rate.size());
  std::vector<int> pos(rate.size());
  for (int k = 0; k < n; ++k) pos[static_cast<std::size_t>(k)] = k + 1;
  rsort(rate.data(), n, pos.data());
  std::vector<real> abs_cut;
  std::vector<int> cand_pos, cand_no;
  for (int s = 0; s < n && static_cast<int>(cand_pos.size()) < max_cand; ++s) {
    if (s > 0 && std::fabs(static_cast<ext>(rate[static_cast<std::size_t>(s)]) - static_cast<ext>(rate[0])) >
                     static_cast<ext>(kTol))
      break;
    cand_pos.push_back(pos[static_cast<std::size_t>(s)]);
    abs_cut.push_back(std::fabs(cut[static_cast<std::size_t>(pos[static_cast<std::size_t>(s)] - 1)]));
    cand_no.push_back(static_cast<int>(cand_no.size()) + 1);
  }
  int chosen = 1;
  if (cand_pos.size() > 1) {
    rsort(abs_cut.data(), static_cast<int>(abs_cut.size()), cand_no.data());
    chosen = cand_no[0];
  }
  return cand_pos[static_cast<std::size_t>(chosen - 1)] - 1;
}

struct ScanCase {
  const char* name;
  std::vector<real> rate, cut;
  int max_cand;
  int want;  // index, or -1: the sorts must decide
};
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class CutScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(CutScan, AnswersOrDefers) {
  const ScanCase& c = GetParam();
  const int n = static_cast<int>(c.rate.size());
  EXPECT_EQ(best_cut_scan(n, c.rate.data(), c.cut.data(), kTol, c.max_cand), c.want);
  if (c.want >= 0) {
    EXPECT_EQ(by_sorts(c.rate, c.cut, c.max_cand), c.want);
  }
}

const real kNaN = std::numeric_limits<real>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, CutScan,
    ::testing::Values(ScanCase{"single_lowest", {0.3f, 0.1f, 0.2f}, {-1.0f, 0.9f, 0.1f}, 101, 1},
                      // 0.100005 lies within the tolerance of 0.1 and its cut is nearer 0.
                      ScanCase{"within_tolerance", {0.1f, 0.3f, 0.100005f}, {0.5f, 0.0f, -0.25f}, 101, 2},
                      ScanCase{"just_outside", {0.1f, 0.3f, 0.10002f}, {0.5f, 0.0f, -0.25f}, 101, 0},
                      ScanCase{"tie_on_abs_cut", {0.1f, 0.1f, 0.1f}, {0.4f, -0.4f, 0.7f}, 101, -1},
                      ScanCase{"tie_not_at_the_smallest", {0.1f, 0.1f, 0.1f}, {0.4f, -0.4f, 0.2f}, 101, 2},
                      ScanCase{"more_than_max_cand", {0.1f, 0.1f, 0.1f}, {0.3f, 0.2f, 0.1f}, 2, -1},
                      ScanCase{"exactly_max_cand", {0.1f, 0.1f, 0.5f}, {0.3f, 0.2f, 0.1f}, 2, 1},
                      ScanCase{"cut_not_a_number", {0.1f, 0.1f}, {kNaN, 0.2f}, 101, -1}),
    [](const ::testing::TestParamInfo<ScanCase>& i) { return std::string(i.param.name); });

// Many random lines full of equal rates and equal |cut|: wherever the scan
// answers, the sorts answer the same.
TEST(CutScan, AgreesWithTheSortsWheneverItAnswers) {
  std::mt19937 gen(2027);
  int answered = 0, deferred = 0;
  for (int rep = 0; rep < 3000; ++rep) {
    const int n = 1 + static_cast<int>(gen() % 160);
    const int max_cand = rep % 3 == 0 ? 4 : 101;
    std::vector<real> rate(static_cast<std::size_t>(n)), cut(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
      const real base = static_cast<real>(gen() % 6) * 0.05f;
      rate[static_cast<std::size_t>(k)] = base + static_cast<real>(gen() % 3) * 0.000004f;
      const real mag = static_cast<real>(gen() % 40) * 0.025f;
      cut[static_cast<std::size_t>(k)] = gen() % 2 ? mag : -mag;
    }
    const int q = best_cut_scan(n, rate.data(), cut.data(), kTol, max_cand);
    if (q < 0) {
      ++deferred;
      continue;
    }
    ++answered;
    ASSERT_EQ(q, by_sorts(rate, cut, max_cand)) << "line " << rep;
  }
  EXPECT_GT(answered, 500);
  EXPECT_GT(deferred, 100);
}

}  // namespace
}  // namespace kestal
