// All trial points of a legislator line search in one sweep: every trial's L
// carries the bits of the one-point value pass, and the store is left alone.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "legislator/legislator_trials.hpp"
#include "legislator_fixture.hpp"
#include "support/test_run.hpp"

namespace kestal {
namespace {

using testing::tables;

// The votes the sweep reads, gathered from a small store worked out by hand:
// congresses 1-4 with 2, 3, 1 and 2 roll calls; legislator 1 in congresses
// 1, 3 and 4; the range 2-4. His rows of congresses 3 and 4 are served, in
// that order, at time values -1 and 1.
class LegislatorVotes : public testing::RunTest {};

TEST_F(LegislatorVotes, TheServedCongressesOfTheRangeInOrder) {
  testing::StoreBuilder b;
  b.ns = 2;
  b.weights = {1.0f, 0.5f, 6.0f};
  for (const auto& [c, n] : {std::pair{1, 2}, std::pair{2, 3}, std::pair{3, 1}, std::pair{4, 2}})
    for (int k = 0; k < n; ++k)
      b.rcs.push_back({.cong = c,
                       .spr = {0.125f * static_cast<real>(c), 0.0625f},
                       .mid = {-0.5f, 0.25f * static_cast<real>(k)}});
  b.rows = {{.cong = 1, .id = 1, .x = {}, .votes = "16"}, {.cong = 2, .id = 2, .x = {}, .votes = "161"},
            {.cong = 3, .id = 1, .x = {}, .votes = "0"},  {.cong = 3, .id = 2, .x = {}, .votes = "1"},
            {.cong = 4, .id = 2, .x = {}, .votes = "16"}, {.cong = 4, .id = 1, .x = {}, .votes = "61"}};
  b.build(st, 2, 4);
  Basis tb;
  ASSERT_EQ(time_basis(st, 1, tb), 2);
  std::array<LegServedRow, kBasisRows> rows;
  const LegVotes v = legislator_votes(st, 1, tb, 1, rows);
  EXPECT_EQ(v.ns, 2);
  EXPECT_EQ(v.mdeg, 1);
  ASSERT_EQ(v.nserv, 2);
  ASSERT_EQ(v.rows, rows.data());
  // Congress 3: after the 2 + 3 roll calls of 1 and 2; his one vote missing.
  EXPECT_EQ(rows[0].roff, 5);
  EXPECT_EQ(rows[0].nrc, 1);
  EXPECT_EQ(vote_at(rows[0].codes, 0), kVoteMiss);
  // Congress 4: after 6 roll calls; nay, then yea.
  EXPECT_EQ(rows[1].roff, 6);
  EXPECT_EQ(rows[1].nrc, 2);
  EXPECT_EQ(vote_at(rows[1].codes, 0), kVoteNay);
  EXPECT_EQ(vote_at(rows[1].codes, 1), kVoteYea);
  // Legendre values at t = -1 and t = 1.
  EXPECT_EQ((std::array<real, 4>{rows[0].tb[0], rows[0].tb[1], rows[0].tb[2], rows[0].tb[3]}),
            (std::array<real, 4>{1.0f, -1.0f, 1.0f, -1.0f}));
  EXPECT_EQ((std::array<real, 4>{rows[1].tb[0], rows[1].tb[1], rows[1].tb[2], rows[1].tb[3]}),
            (std::array<real, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
  // Roll call j (1-based) at [j - 1]: the eighth is congress 4's second.
  EXPECT_EQ(v.mid[0][7], -0.5f);
  EXPECT_EQ(v.mid[1][7], 0.25f);
  EXPECT_EQ(v.spr[0][7], 0.5f);
  EXPECT_EQ(v.spr[1][7], 0.0625f);
  EXPECT_EQ(v.spr[0][5], 0.375f);  // congress 3's
  EXPECT_EQ(v.rcok, st.rcok.data());
  EXPECT_EQ((std::array<real, 3>{v.w[0], v.w[1], v.w[2]}), (std::array<real, 3>{1.0f, 0.5f, 6.0f}));
}

struct TrialCase {
  const char* name;
  int ns, mdeg, n;
  double scale;  // coefficients drawn from [-scale, scale]
};
void PrintTo(const TrialCase& c, std::ostream* os) { *os << c.name; }

class BatchedLegTrials : public testing::RunTest, public ::testing::WithParamInterface<TrialCase> {};

TEST_P(BatchedLegTrials, EveryTrialAsItsOwnValuePass) {
  const TrialCase& p = GetParam();
  testing::SimSpec s;
  s.ns = p.ns;
  s.served = {1, 2, 4, 5, 6, 8, 9};  // congresses 3 and 7 skipped
  s.nrc = 25;
  s.seed = 3;
  testing::simulate(s).build(st);
  // A roll call that does not enter and a vote not cast.
  st.rcok(st.roff(2) + 4) = 0;
  set_vote(st.lvotes.data() + st.lvoff(st.rowof(1, 5)), 6, kVoteMiss);
  Basis tb;
  ASSERT_EQ(time_basis(st, 1, tb), 7);
  std::array<LegServedRow, kBasisRows> rows;
  const LegVotes votes = legislator_votes(st, 1, tb, p.mdeg, rows);

  std::mt19937 gen(17);
  std::uniform_real_distribution<double> U(-p.scale, p.scale);
  LegTrialCoefs trials;
  trials.n = p.n;
  for (int t = 0; t < p.n; ++t)
    for (int jo = 0; jo <= p.mdeg; ++jo)
      for (int d = 0; d < p.ns; ++d) trials.coef[t][jo][d] = static_cast<real>(U(gen));

  const Mat1<real> xleg_before = st.xleg;
  // Every build of the kernels this machine runs (their table lookups
  // differ: one by one, AVX2 gathers, AVX-512 permutations and gathers).
  for (const LaneIsa isa : {LaneIsa::baseline, LaneIsa::avx2, LaneIsa::avx512}) {
    if (!lane_isa_available(isa)) continue;
    real L[kMaxTrialPoints];
    const LegTrialSums r = legislator_loglik_trials(votes, trials, tables(st), L, isa);
    EXPECT_FALSE(r.nan);
    for (int i = 1; i <= st.nlegtot; ++i)
      for (int d = 1; d <= 3; ++d) ASSERT_EQ(st.xleg(i, d), xleg_before(i, d));

    for (int t = 0; t < p.n; ++t) {
      Coef c;
      for (int jo = 1; jo <= p.mdeg + 1; ++jo)
        for (int d = 1; d <= p.ns; ++d) c(jo, d) = trials.coef[t][jo - 1][d - 1];
      LegislatorEstimate scratch;
      Grad lgrad;
      const LegFit f =
          legislator_loglik(Legislator{&st, 1, &tb}, c, p.mdeg, scratch.rows, lgrad, scratch.cov);
      EXPECT_EQ(r.nv, f.N);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(L[t]), std::bit_cast<std::uint32_t>(f.L))
          << "build " << static_cast<int>(isa) << ", trial " << t << ": " << L[t] << " vs " << f.L;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sweep, BatchedLegTrials,
                         ::testing::Values(TrialCase{"one_dim_constant_25", 1, 0, 25, 0.7},
                                           TrialCase{"one_dim_linear_10", 1, 1, 10, 0.5},
                                           TrialCase{"two_dim_constant_1", 2, 0, 1, 0.7},
                                           TrialCase{"two_dim_constant_25", 2, 0, 25, 0.7},
                                           TrialCase{"two_dim_linear_10", 2, 1, 10, 0.5},
                                           TrialCase{"two_dim_quadratic_10", 2, 2, 10, 0.5},
                                           TrialCase{"two_dim_cubic_32", 2, 3, 32, 0.5},
                                           // Positions far out: u far below -87.
                                           TrialCase{"far_positions", 2, 1, 25, 60.0}),
                         [](const ::testing::TestParamInfo<TrialCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace kestal
