// The roll-call likelihood kernel.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "generated_congress.hpp"
#include "rollcall_support.hpp"
#include "support/test_run.hpp"

namespace kestal::testing {
namespace {

// ---- Single votes whose table entry is known ----

struct VoteCase {
  const char* name;
  int ns;
  // The first ns entries are the dimension weights and entry ns is beta; in one dimension the
  // third slot is only filler.
  real w[3];
  real x[2], mid[2], spr[2];
  char vote;       // '1' yea, '6' nay
  // The cases place z = 0 at entry 50001 with 10000 entries per unit of z. The worked yea has z =
  // -0.446985, which is -4470 steps after rounding, so 50001 - 4470 = 45531; the nay on the same
  // row flips the sign and lands on 54471.
  int entry;       // table entry of z
  double lp_text;  // the log-probability as a four- or five-decimal figure
  bool correct;    // classified correctly (by distance)
  bool halfway;    // u_c = u_o
};

class KernelVote : public testing::RunTest, public ::testing::WithParamInterface<VoteCase> {};

// A congress of one legislator and one roll call reduces every sum in the kernel to a single term,
// so the result can be compared directly with one table entry and with closed formulas.
TEST_P(KernelVote, LogProbabilityCountersAndHalfwayDirection) {
  const VoteCase& p = GetParam();
  StoreBuilder b;
  b.ns = p.ns;
  // Copies ns weights and the beta that follows them. The 1-d case therefore passes {1, 3} and
  // leaves its trailing 0 behind.
  b.weights.assign(p.w, p.w + p.ns + 1);
  StoreBuilder::Row r;
  r.x = {p.x[0], p.x[1]};
  r.votes = std::string(1, p.vote);
  b.rows.push_back(r);
  b.rcs.push_back({});
  b.build(st);

  const KernelResult k = kernel(st, 1, p.mid, p.spr);
  EXPECT_EQ(k.nv, 1);
  // Exact equality holds because the sum has one term. The next check uses a figure written out by
  // hand, so a wrong table value, which would appear on both sides here, is still noticed; 5e-6 is
  // half a unit in the fifth decimal.
  EXPECT_EQ(k.loglik, tables(st).zlogcdf(p.entry));
  EXPECT_NEAR(k.loglik, p.lp_text, 5e-6);
  const bool yea = p.vote == '1';
  // Exactly one of the four yea/nay counters may be 1. For the worked vote the squared weighted
  // distance is 0.16 + 0.25 * 0.01 = 0.1625 to the yea outcome and 0.04 + 0.25 * 0.09 = 0.0625 to
  // the nay outcome, so nay is nearer: the yea vote counts in nwyea, the nay vote in ncnay.
  EXPECT_EQ(k.ncorr, p.correct ? 1 : 0);
  EXPECT_EQ(k.ncyea, p.correct && yea ? 1 : 0);
  EXPECT_EQ(k.ncnay, p.correct && !yea ? 1 : 0);
  EXPECT_EQ(k.nwyea, !p.correct && yea ? 1 : 0);
  EXPECT_EQ(k.nwnay, !p.correct && !yea ? 1 : 0);

  if (p.halfway) {
    // z = 0, p = 0.5, so r = 2: gmid(d) = 2 e (o_d - c_d) = -4 f e w^2 spr(d)
    // and gspr(d) = 2 f e (c_d + o_d) = 4 f e w^2 (x(d) - mid(d)).
    const double f = yea ? 1.0 : -1.0;
    double u = 0;
    for (int d = 0; d < p.ns; ++d) {
      // Only the distance to the yea outcome is needed, since a halfway row has the same distance
      // to the other one. For halfway_on_bisector_nay, u = -(0.09 + 0.25 * 0.16) = -0.13 and e is
      // about 0.878, which gives gmid(1) of about 1.054 and gspr(2) of about -0.351.
      const double dy = static_cast<double>(p.x[d] - p.mid[d] + p.spr[d]);
      u -= static_cast<double>(p.w[d]) * static_cast<double>(p.w[d]) * dy * dy;
    }
    const double e = std::exp(u);
    for (int d = 0; d < p.ns; ++d) {
      const double w2 = static_cast<double>(p.w[d]) * static_cast<double>(p.w[d]);
      EXPECT_TRUE(near_rel(k.gmid[d], -4 * f * e * w2 * static_cast<double>(p.spr[d]), 1e-6, 1e-6))
          << "d=" << d + 1;
      EXPECT_TRUE(near_rel(k.gspr[d], 4 * f * e * w2 * static_cast<double>(p.x[d] - p.mid[d]), 1e-6, 1e-6))
          << "d=" << d + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Votes, KernelVote,
                         ::testing::Values(
                             // The worked vote of the voting model: z = -0.446985 for a yea.
                             VoteCase{"worked_yea",
                                      2,
                                      {1.0f, 0.5f, 5.0f},
                                      {0.2f, -0.1f},
                                      {0.1f, 0.0f},
                                      {0.3f, 0.2f},
                                      '1',
                                      45531,
                                      -1.11646,
                                      false,
                                      false},
                             VoteCase{"worked_nay",
                                      2,
                                      {1.0f, 0.5f, 5.0f},
                                      {0.2f, -0.1f},
                                      {0.1f, 0.0f},
                                      {0.3f, 0.2f},
                                      '6',
                                      54471,
                                      -0.39666,
                                      true,
                                      false},
                             // Rows equidistant from the two outcomes: ln 0.5, counted correct.
                             VoteCase{"halfway_at_mid_yea",
                                      2,
                                      {1.0f, 0.5f, 5.0f},
                                      {0.1f, -0.2f},
                                      {0.1f, -0.2f},
                                      {0.3f, 0.2f},
                                      '1',
                                      50001,
                                      -0.6931472,
                                      true,
                                      true},
                             VoteCase{"halfway_on_bisector_nay",
                                      2,
                                      {1.0f, 0.5f, 5.0f},
                                      {0.0f, 0.4f},
                                      {0.0f, 0.0f},
                                      {0.3f, 0.0f},
                                      '6',
                                      50001,
                                      -0.6931472,
                                      true,
                                      true},
                             VoteCase{"halfway_1d_nay",
                                      1,
                                      {1.0f, 3.0f, 0.0f},
                                      {0.25f, 0.0f},
                                      {0.25f, 0.0f},
                                      {-0.4f, 0.0f},
                                      '6',
                                      50001,
                                      -0.6931472,
                                      true,
                                      true}),
                         [](const ::testing::TestParamInfo<VoteCase>& i) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // requires distinct names, so a new case needs a unique name in that
                           // form.
                           return std::string(i.param.name);
                         });

// ---- Whole roll calls on generated congresses, in one and two dimensions ----

class KernelDims : public testing::RunTest, public ::testing::WithParamInterface<int> {};

// Spreads 0 put both outcomes at the midpoint: every z = 0, loglik is nv
// times ln 0.5, gmid is zero and gspr(d) = sum of 4 f e w(d)^2 (x(d) - mid(d)).
TEST_P(KernelDims, ZeroSpreadsGiveHalfProbabilitiesAndSpreadDirectionOnly) {
  const int ns = GetParam();
  build_generated_congress(st, ns, 80, 4, 1234u + static_cast<unsigned>(ns), 5.0f, 0.1);
  const real tmid[2] = {0.15f, -0.3f};
  const real tspr[2] = {0.0f, 0.0f};
  for (int jj = 1; jj <= 4; ++jj) {
    const KernelResult k = kernel(st, jj, tmid, tspr);
    // Kept in the kernel's own precision and summed one vote at a time, because the comparison
    // below is exact: multiplying nv by ln 0.5 could round differently from the repeated addition.
    real ll = 0;
    int yeas = 0, nays = 0;
    // Yea and nay terms have opposite signs and can nearly cancel in g. The sum of magnitudes in
    // gabs is passed along with it so that rounding is judged against the size of the terms, not
    // against a small net sum.
    double g[2] = {0, 0}, gabs[2] = {0, 0};
    for (int i = 1; i <= st.nlegc(1); ++i) {
      if (st.lmiss(i, jj)) continue;
      const double f = st.lyea(i, jj) ? 1.0 : -1.0;
      (f > 0 ? yeas : nays)++;
      ll += -0.6931472f;
      // With zero spreads both outcomes sit on the midpoint, so one exponent serves for both.
      double u = 0;
      for (int d = 1; d <= ns; ++d) {
        const double delta = st.xleg(i, d) - tmid[d - 1];
        u -= static_cast<double>(st.w(d)) * static_cast<double>(st.w(d)) * delta * delta;
      }
      for (int d = 1; d <= ns; ++d) {
        const double t = 4 * f * std::exp(u) * static_cast<double>(st.w(d)) * static_cast<double>(st.w(d)) *
                         static_cast<double>(st.xleg(i, d) - tmid[d - 1]);
        g[d - 1] += t;
        gabs[d - 1] += std::fabs(t);
      }
    }
    EXPECT_EQ(k.nv, yeas + nays);
    EXPECT_EQ(k.loglik, ll);
    EXPECT_EQ(k.ncorr, k.nv);  // all ties
    EXPECT_EQ(k.ncyea, yeas);
    EXPECT_EQ(k.ncnay, nays);
    EXPECT_EQ(k.nwyea + k.nwnay, 0);
    for (int d = 0; d < ns; ++d) {
      // Exact zero is expected, not just a small value: gmid is built from the difference between
      // the two outcome terms, and these are identical for each voter. A negative zero would also
      // pass.
      EXPECT_EQ(k.gmid[d], 0.0f) << "jj=" << jj << " d=" << d + 1;
      EXPECT_TRUE(near_rel(k.gspr[d], g[d], 1e-6, gabs[d])) << "jj=" << jj << " d=" << d + 1;
    }
  }
}

// Smooth reference log-likelihood of roll call jj in double precision, with
// Phi from erfc instead of the table: the oracle for the direction sums.
double smooth_loglik(const Store& st, int jj, const double* m, const double* s) {
  const int ns = st.ns;
  // Beta is stored right behind the ns dimension weights.
  const double beta = st.w(ns + 1);
  double ll = 0;
  for (int i = 1; i <= st.nlegc(1); ++i) {
    if (st.lmiss(i, jj)) continue;
    double uy = 0, un = 0;
    for (int d = 1; d <= ns; ++d) {
      const double w2 = static_cast<double>(st.w(d)) * static_cast<double>(st.w(d));
      const double delta = static_cast<double>(st.xleg(i, d)) - m[d - 1];
      uy -= w2 * (delta + s[d - 1]) * (delta + s[d - 1]);
      un -= w2 * (delta - s[d - 1]) * (delta - s[d - 1]);
    }
    // A nay swaps the two exponentials, so z is positive whenever the vote went to the nearer
    // outcome and the same Phi(z) serves both kinds of vote.
    const double z =
        st.lyea(i, jj) ? beta * (std::exp(uy) - std::exp(un)) : beta * (std::exp(un) - std::exp(uy));
    // Both exponentials lie between 0 and 1, so z cannot exceed beta in size. With the beta of 2
    // used below, the probability stays above about 0.022 and the logarithm is finite.
    ll += std::log(0.5 * std::erfc(-z / std::sqrt(2.0)));
  }
  return ll;
}

// The direction sums are -(sqrt(2 pi) / (2 beta)) times the derivatives of
// the log-likelihood. Oracle: a central finite difference of the smooth
// double-precision log-likelihood above. The kernel rounds z to the table
// grid and works in single precision, hence the tolerance.
TEST_P(KernelDims, DirectionSumsMatchFiniteDifferenceOfLogLikelihood) {
  const int ns = GetParam();
  const GeneratedCongress g =
      build_generated_congress(st, ns, 60, 3, 99u + static_cast<unsigned>(ns), 2.0f, 0.05);
  const double beta = st.w(ns + 1);
  // The derivative of ln Phi(z) carries the factors 1 / sqrt(2 pi) from the normal density, beta
  // from z and 2 from the squared distance; the kernel's sums omit them and have the opposite
  // sign. For beta = 2 the scale is about -0.627. Because it is negative, moving against the sums
  // raises the likelihood.
  const double scale = -std::sqrt(2 * M_PI) / (2 * beta);
  // A step this small works only in double precision: single-precision values near 30 are about
  // 2e-6 apart, which would swamp the change in a log-likelihood of that size.
  const double h = 1e-6;
  for (int jj = 1; jj <= 3; ++jj) {
    // A trial point off the generating one, so the derivatives are not small.
    real tmid[2], tspr[2];
    double m[2] = {0, 0}, s[2] = {0, 0};
    for (int d = 0; d < ns; ++d) {
      tmid[d] = g.mid[static_cast<std::size_t>(jj - 1)][static_cast<std::size_t>(d)] + 0.15f;
      tspr[d] = g.spr[static_cast<std::size_t>(jj - 1)][static_cast<std::size_t>(d)] * 0.6f;
      // Widened from the already rounded trial values, so that the oracle and the kernel evaluate
      // the same point.
      m[d] = tmid[d];
      s[d] = tspr[d];
    }
    const KernelResult k = kernel(st, jj, tmid, tspr);
    EXPECT_TRUE(near_rel(k.loglik, smooth_loglik(st, jj, m, s), 1e-3)) << "jj=" << jj;
    for (int d = 0; d < ns; ++d) {
      // Only component d is shifted, and the spreads stay fixed, which makes the quotient a
      // partial derivative.
      double mp[2] = {m[0], m[1]}, mm[2] = {m[0], m[1]};
      mp[d] += h;
      mm[d] -= h;
      const double dmid = (smooth_loglik(st, jj, mp, s) - smooth_loglik(st, jj, mm, s)) / (2 * h);
      double sp[2] = {s[0], s[1]}, sm[2] = {s[0], s[1]};
      sp[d] += h;
      sm[d] -= h;
      const double dspr = (smooth_loglik(st, jj, m, sp) - smooth_loglik(st, jj, m, sm)) / (2 * h);
      EXPECT_TRUE(near_rel(k.gmid[d], scale * dmid, 1e-3)) << "jj=" << jj << " d=" << d + 1;
      EXPECT_TRUE(near_rel(k.gspr[d], scale * dspr, 1e-3)) << "jj=" << jj << " d=" << d + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OneAndTwo, KernelDims, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::to_string(i.param) + "d";
                         });

// ---- Rows without a vote ----

// Inserting rows that did not vote (every not-voting digit) anywhere in the
// congress changes no output bit, and the counters are recounted from zero.
using KernelNonVoters = testing::RunTest;

TEST_F(KernelNonVoters, ChangeNothingNotEvenCounters) {
  Uniform01 u(77u);
  std::vector<StoreBuilder::Row> voters;
  for (int i = 0; i < 30; ++i) {
    StoreBuilder::Row r;
    r.id = i + 1;
    r.x = {static_cast<real>(u.in(-0.9, 0.9)), static_cast<real>(u.in(-0.9, 0.9))};
    // The digits 2 and 5 must count as votes as well, since nv is expected to be 30; the other
    // hand-built cases use 1 and 6.
    for (int j = 0; j < 3; ++j) r.votes += u() < 0.5 ? '2' : '5';
    voters.push_back(r);
  }
  const real tmid[2] = {0.1f, 0.2f};
  const real tspr[2] = {0.25f, -0.15f};
  const std::string missing = "0789 ";

  // The voters are drawn once, before either run, so both runs contain the same rows in the same
  // order. Each call rebuilds the shared store, so the kernel results are collected before the
  // next call replaces it.
  auto run = [&](bool with_absent) {
    StoreBuilder b;
    // Numbered from 1001 up, clear of the voters' ids 1 to 30.
    int id = 1000;
    for (std::size_t i = 0; i <= voters.size(); ++i) {
      // Eight absent rows go in, ahead of voters 0, 4, ..., 28. As i mod 5 runs through 0, 4, 3,
      // 2, 1, each of the three roll calls meets all five not-voting codes.
      if (with_absent && i % 4 == 0) {
        StoreBuilder::Row a;
        a.id = ++id;
        a.x = {static_cast<real>(u.in(-1, 1)), static_cast<real>(u.in(-1, 1))};
        for (int j = 0; j < 3; ++j) a.votes += missing[(i + static_cast<std::size_t>(j)) % 5];
        b.rows.push_back(a);
      }
      // The loop runs one past the last voter to leave room for a trailing absent row, so this
      // guard prevents a read beyond the end.
      if (i < voters.size()) b.rows.push_back(voters[i]);
    }
    b.rcs.assign(3, {});
    b.build(st);
    std::vector<KernelResult> out;
    for (int jj = 1; jj <= 3; ++jj) {
      out.push_back(kernel(st, jj, tmid, tspr));
    }
    return out;
  };
  const std::vector<KernelResult> plain = run(false);
  const std::vector<KernelResult> mixed = run(true);
  for (std::size_t j = 0; j < plain.size(); ++j) {
    SCOPED_TRACE("jj=" + std::to_string(j + 1));
    const KernelResult& a = plain[j];
    const KernelResult& b = mixed[j];
    EXPECT_EQ(a.nv, 30);
    EXPECT_EQ(b.nv, a.nv);
    // Bitwise equality is reasonable because a skipped row adds no term and hence no rounding, and
    // the voters are still summed in the same order.
    EXPECT_EQ(b.loglik, a.loglik);
    for (int d = 0; d < 2; ++d) {
      EXPECT_EQ(b.gmid[d], a.gmid[d]);
      EXPECT_EQ(b.gspr[d], a.gspr[d]);
    }
    // Each vote falls in exactly one of these three classes. Counts carried over from the previous
    // roll call would push the sum past 30.
    EXPECT_EQ(a.ncorr + a.nwyea + a.nwnay, 30);
    EXPECT_EQ(a.ncorr, a.ncyea + a.ncnay);
    EXPECT_EQ(b.ncorr, a.ncorr);
    EXPECT_EQ(b.ncyea, a.ncyea);
    EXPECT_EQ(b.nwyea, a.nwyea);
    EXPECT_EQ(b.nwnay, a.nwnay);
    EXPECT_EQ(b.ncnay, a.ncnay);
  }
}

TEST_F(KernelNonVoters, NobodyVotedGivesZeros) {
  StoreBuilder b;
  for (int i = 0; i < 5; ++i) {
    StoreBuilder::Row r;
    r.id = i + 1;
    r.x = {0.1f * static_cast<real>(i), -0.2f};
    r.votes = std::string(1, '9');  // (a char literal assignment trips a false -Wrestrict in GCC 12)
    b.rows.push_back(r);
  }
  b.rcs.push_back({});
  b.build(st);
  const real tmid[2] = {0.0f, 0.0f}, tspr[2] = {0.3f, 0.3f};
  const KernelResult k = kernel(st, 1, tmid, tspr);
  EXPECT_EQ(k.nv, 0);
  // This is the empty sum. A log-likelihood of 0 would otherwise mean that every vote had
  // probability 1, so nv is what tells the two apart.
  EXPECT_EQ(k.loglik, 0.0f);
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(k.gmid[d], 0.0f);
    EXPECT_EQ(k.gspr[d], 0.0f);
  }
  // Counts cannot be negative, so a zero total means that each of the five is zero.
  EXPECT_EQ(k.ncorr + k.ncyea + k.nwyea + k.nwnay + k.ncnay, 0);
}

}  // namespace
}  // namespace kestal::testing
