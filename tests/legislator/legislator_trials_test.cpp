// All trial points of a legislator line search in one sweep: every trial's L
// carries the bits of the one-point value pass, and the store is left alone.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "legislator/legislator_trials.hpp"
#include "legislator_fixture.hpp"
#include "support/test_run.hpp"

namespace kestal {
namespace {

using testing::tables;

// Legislator 1's votes as estimate_legislator hands them over.
struct Votes {
  std::vector<LegServedRow> rows;
  LegVotes v;
  Votes(const Store& st, const Basis& tb, int mdeg) {
    v.ns = st.ns;
    v.mdeg = mdeg;
    for (int c = st.nfirst; c <= st.nlast; ++c) {
      if (!st.present(1, c)) continue;
      LegServedRow r;
      r.codes = st.lrow(st.rowof(1, c));
      r.roff = st.roff(c);
      r.nrc = st.kcong(c, 2);
      const int l = static_cast<int>(rows.size()) + 1;
      for (int jo = 1; jo <= 4; ++jo) r.tb[jo - 1] = tb(l, jo);
      rows.push_back(r);
    }
    v.nserv = static_cast<int>(rows.size());
    v.rows = rows.data();
    v.rcok = st.rcok.data();
    for (int d = 0; d < st.ns; ++d) {
      v.mid[d] = st.mid.col(d + 1);
      v.spr[d] = st.spr.col(d + 1);
    }
    for (int d = 0; d <= st.ns; ++d) v.w[d] = st.w(d + 1);
  }
};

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
  const Votes votes(st, tb, p.mdeg);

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
    const LegTrialSums r = legislator_loglik_trials(votes.v, trials, tables(st), L, isa);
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
