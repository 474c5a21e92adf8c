// All trial points of a line search in one sweep: every trial's
// log-likelihood carries the bits of the one-point value pass.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "generated_congress.hpp"
#include "rollcall/rollcall_trials.hpp"
#include "rollcall_support.hpp"
#include "support/test_run.hpp"

namespace kestal::testing {
namespace {

RcVoters voters(const Store& st, int jj) {
  RcVoters v;
  v.ns = st.ns;
  v.nl = st.nlegc(1);
  v.codes = st.lcol(1, jj);
  for (int d = 0; d < st.ns; ++d) v.x[d] = st.xleg.col(d + 1) + st.loff(1);
  for (int d = 0; d <= st.ns; ++d) v.w[d] = st.w(d + 1);
  return v;
}

struct TrialCase {
  const char* name;
  int ns;
  int n;          // trial points
  double spread;  // spreads drawn from [-spread, spread]
};
void PrintTo(const TrialCase& c, std::ostream* os) { *os << c.name; }

class BatchedTrials : public testing::RunTest, public ::testing::WithParamInterface<TrialCase> {};

TEST_P(BatchedTrials, EveryTrialAsItsOwnValuePass) {
  const TrialCase& c = GetParam();
  build_generated_congress(st, c.ns, 90, 3, 424242u, 6.0f, 0.1);
  Uniform01 u(99u);
  for (int jj = 1; jj <= 3; ++jj) {
    RcTrialPoints pts;
    pts.n = c.n;
    for (int t = 0; t < c.n; ++t)
      for (int d = 0; d < c.ns; ++d) {
        pts.mid[d][t] = static_cast<real>(u.in(-1.0, 1.0));
        pts.spr[d][t] = static_cast<real>(u.in(-c.spread, c.spread));
      }
    // Every build of the kernels this machine runs (their table lookups
    // differ: one by one, AVX2 gathers, AVX-512 permutations and gathers).
    for (const LaneIsa isa : {LaneIsa::baseline, LaneIsa::avx2, LaneIsa::avx512}) {
      if (!lane_isa_available(isa)) continue;
      real ll[kMaxTrialPoints];
      const RcTrialSums r = rollcall_loglik_trials(voters(st, jj), pts, tables(st), ll, isa);
      EXPECT_FALSE(r.nan);
      for (int t = 0; t < c.n; ++t) {
        real mid[2] = {pts.mid[0][t], pts.mid[1][t]};
        real spr[2] = {pts.spr[0][t], pts.spr[1][t]};
        const RcKernelFit f = rollcall_loglik_value(RollCall::of(st, 1, jj), mid, spr);
        EXPECT_EQ(r.nv, f.nv);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(ll[t]), std::bit_cast<std::uint32_t>(f.loglik))
            << "build " << static_cast<int>(isa) << ", roll call " << jj << ", trial " << t << ": " << ll[t]
            << " vs " << f.loglik;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sweep, BatchedTrials,
                         ::testing::Values(
                             // Lane widths 8, 16 and 32, partly filled and full.
                             TrialCase{"one_dim_single_trial", 1, 1, 0.5}, TrialCase{"one_dim_8", 1, 8, 0.5},
                             TrialCase{"one_dim_25", 1, 25, 0.5}, TrialCase{"two_dim_9", 2, 9, 0.5},
                             TrialCase{"two_dim_16", 2, 16, 0.5}, TrialCase{"two_dim_25", 2, 25, 0.5},
                             TrialCase{"two_dim_32", 2, 32, 0.5},
                             // Spreads this wide put many u below -87, where the library's exp
                             // takes over (below about -708 the vector form's scaling is
                             // meaningless), and probit arguments beyond the table's clamp.
                             TrialCase{"wide_spreads", 2, 25, 12.0}, TrialCase{"huge_spreads", 2, 25, 100.0},
                             // Zero spreads: every z is zero.
                             TrialCase{"zero_spreads", 2, 25, 0.0}),
                         [](const ::testing::TestParamInfo<TrialCase>& i) {
                           return std::string(i.param.name);
                         });

// A trial at a midpoint that is not a number is reported, not evaluated into
// the other trials' sums.
TEST_F(BatchedTrials, ProbitArgumentNotANumber) {
  build_generated_congress(st, 2, 40, 1, 7u, 5.0f, 0.0);
  RcTrialPoints pts;
  pts.n = 3;
  for (int t = 0; t < 3; ++t) pts.spr[0][t] = pts.spr[1][t] = 0.2f;
  for (const LaneIsa isa : {LaneIsa::baseline, LaneIsa::avx2, LaneIsa::avx512}) {
    if (!lane_isa_available(isa)) continue;
    real ll[kMaxTrialPoints];
    pts.mid[0][1] = std::numeric_limits<real>::quiet_NaN();
    EXPECT_TRUE(rollcall_loglik_trials(voters(st, 1), pts, tables(st), ll, isa).nan) << static_cast<int>(isa);
    pts.mid[0][1] = 0.0f;
    EXPECT_FALSE(rollcall_loglik_trials(voters(st, 1), pts, tables(st), ll, isa).nan)
        << static_cast<int>(isa);
  }
}

}  // namespace
}  // namespace kestal::testing
