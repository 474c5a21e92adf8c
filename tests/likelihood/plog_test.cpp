#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "likelihood_support.hpp"
#include "support/store_builder.hpp"

namespace kestal {
namespace {

// Counters of the last plog call of a test.
Counts counts;

using testing::cols;
using testing::lines_of;
using testing::MemoryFiles;
using testing::StoreBuilder;
using testing::tables;

// ---- One vote ----

struct VoteCase {
  const char* what;
  std::array<real, 3> w;
  std::array<real, 2> x, mid, spr;
  char digit;
  int entry;                    // table entry the vote selects
  int wrong;                    // nvleg(i,4): z < 0
  std::array<int, 5> counters;  // ncorr, ncyea, nwyea, nwnay, ncnay
};

std::ostream& operator<<(std::ostream& os, const VoteCase& c) { return os << c.what; }

// ln Phi(z(w)) of one vote in double with the exact normal distribution: the
// oracle for the gradient terms (a central difference of it).
double vote_loglik(const VoteCase& c, const std::array<double, 3>& w) {
  double uy = 0, un = 0;
  for (int d = 0; d < 2; ++d) {
    const double dy = double(c.x[d]) - double(c.mid[d]) + double(c.spr[d]);
    const double dn = double(c.x[d]) - double(c.mid[d]) - double(c.spr[d]);
    uy -= w[d] * w[d] * dy * dy;
    un -= w[d] * w[d] * dn * dn;
  }
  const bool yea = c.digit == '1';
  const double z = w[2] * (std::exp(yea ? uy : un) - std::exp(yea ? un : uy));
  return std::log(0.5 * std::erfc(-z / std::sqrt(2.0)));
}

class OneVote : public MemoryFiles, public ::testing::WithParamInterface<VoteCase> {};

TEST_P(OneVote, ModelLookupAndCounters) {
  const VoteCase& c = GetParam();
  StoreBuilder b;
  b.weights = {c.w[0], c.w[1], c.w[2]};
  b.rows = {{.cong = 1, .id = 1, .x = c.x, .votes = std::string(1, c.digit)}};
  b.rcs = {{.cong = 1, .spr = c.spr, .mid = c.mid}};
  b.build();
  st.rcok(1) = 1;  // a lone voter is unanimous; let the vote enter

  real loglik = 99;
  WorkVector grad{};
  counts = plog(st, files, test_workers(), loglik, grad, 1, 1, tables()).counts;

  const real lp = tables().zlogcdf(c.entry);
  EXPECT_EQ(st.llleg(1, 2), lp) << c.what;
  EXPECT_EQ(loglik, lp);
  EXPECT_EQ(st.nvleg(1, 2), 1);
  EXPECT_EQ(st.nvleg(1, 4), c.wrong);
  EXPECT_EQ((std::array<int, 5>{counts.ncorr, counts.ncyea, counts.nwyea, counts.nwnay, counts.ncnay}),
            c.counters);

  // grad holds the last row's sums: g_1, g_2, g_beta, then their squares.
  // The table probability sits on the 0.0001 grid, so the analytic terms
  // agree with the exact derivative to about 1e-4 relative.
  const std::array<double, 3> w0 = {c.w[0], c.w[1], c.w[2]};
  for (int m = 0; m < 3; ++m) {
    std::array<double, 3> hi = w0, lo = w0;
    const double h = 1e-6;
    hi[static_cast<std::size_t>(m)] += h;
    lo[static_cast<std::size_t>(m)] -= h;
    const double fd = (vote_loglik(c, hi) - vote_loglik(c, lo)) / (2 * h);
    EXPECT_NEAR(grad[static_cast<std::size_t>(m + 1)], fd, 1e-3 * std::fabs(fd) + 1e-9)
        << c.what << " m=" << m;
    const double g = grad[static_cast<std::size_t>(m + 1)];
    EXPECT_NEAR(grad[static_cast<std::size_t>(m + 4)], g * g, 1e-6 * g * g + 1e-30);
  }
}

// The worked vote: a = (0.16, 0.01), b = (0.04, 0.09); z = -0.446985 for yea.
constexpr std::array<real, 3> kW = {1.0f, 0.5f, 5.0f};
constexpr std::array<real, 2> kX = {0.2f, -0.1f}, kMid = {0.1f, 0.0f}, kSpr = {0.3f, 0.2f};

INSTANTIATE_TEST_SUITE_P(
    Plog, OneVote,
    ::testing::Values(
        VoteCase{"worked yea", kW, kX, kMid, kSpr, '1', 45531, 1, {0, 0, 1, 0, 0}},
        VoteCase{"worked nay", kW, kX, kMid, kSpr, '6', 54471, 0, {1, 0, 0, 0, 1}},
        // Halfway between the outcomes: z = 0, a tie counted as correct.
        VoteCase{"tie", kW, {0.0f, 0.5f}, {0.0f, 0.0f}, {0.3f, 0.0f}, '1', 50001, 0, {1, 1, 0, 0, 0}},
        // z = -8.9e-6 rounds to the centre but still counts as predicted wrong.
        VoteCase{"tiny negative z", {1.0f, 0.5f, 0.0001f}, kX, kMid, kSpr, '1', 50001, 1, {0, 0, 1, 0, 0}},
        // beta < 0: the sign of z and the distance classification disagree.
        VoteCase{"negative beta", {1.0f, 0.5f, -5.0f}, kX, kMid, kSpr, '1', 54471, 0, {0, 0, 1, 0, 0}}));

TEST_F(MemoryFiles, WorkedVoteProbabilities) {
  // The values the worked vote's entries hold.
  EXPECT_NEAR(tables().zcdf(45531), 0.32744, 5e-6);
  EXPECT_NEAR(tables().zlogcdf(45531), -1.11646, 5e-6);
  EXPECT_NEAR(tables().zcdf(54471), 0.67256, 5e-6);
  EXPECT_NEAR(tables().zlogcdf(54471), -0.39666, 5e-6);
}

// ---- Rows and ranges ----

// Two congresses; plog runs on congress 1 only. Rows 2 and 3 have no usable
// vote (row 2 votes only on the unanimous roll call 3, row 3 never votes).
StoreBuilder two_congress_store() {
  StoreBuilder b;
  b.rows = {{.cong = 1, .id = 1, .x = kX, .votes = "161"}, {.cong = 1, .id = 2, .x = kX, .votes = "001"},
            {.cong = 1, .id = 3, .x = kX, .votes = "000"}, {.cong = 1, .id = 4, .x = kX, .votes = "611"},
            {.cong = 2, .id = 1, .x = kX, .votes = "16"},  {.cong = 2, .id = 4, .x = kX, .votes = "61"}};
  b.rcs = {{.cong = 1, .spr = kSpr, .mid = kMid},
           {.cong = 1, .spr = kSpr, .mid = kMid},
           {.cong = 1, .spr = kSpr, .mid = kMid},
           {.cong = 2, .spr = kSpr, .mid = kMid},
           {.cong = 2, .spr = kSpr, .mid = kMid}};
  return b;
}

TEST_F(MemoryFiles, RowsWithoutUsableVotesAndRowsOutsideTheRange) {
  two_congress_store().build(1, 1);
  ASSERT_EQ(st.rcok(3), 0);
  for (int i = 1; i <= 6; ++i) {
    st.llleg(i, 2) = 7.0f;
    st.nvleg(i, 2) = 7;
    st.nvleg(i, 4) = 7;
  }
  real loglik = 0;
  WorkVector grad{};
  counts = plog(st, files, test_workers(), loglik, grad, 1, 1, tables()).counts;

  const real y = tables().zlogcdf(45531), n = tables().zlogcdf(54471);
  struct RowResult {
    int i;
    real ll;
    int nv, wrong;
  };
  const RowResult expect[] = {{1, sgl(double(y) + double(n)), 2, 1}, {2, 0.0f, 0, 0}, {3, 0.0f, 0, 0},
                              {4, sgl(double(n) + double(y)), 2, 1}, {5, 7.0f, 7, 7}, {6, 7.0f, 7, 7}};
  for (const RowResult& r : expect) {
    EXPECT_EQ(st.llleg(r.i, 2), r.ll) << "row " << r.i;
    EXPECT_EQ(st.nvleg(r.i, 2), r.nv) << "row " << r.i;
    EXPECT_EQ(st.nvleg(r.i, 4), r.wrong) << "row " << r.i;
  }
  EXPECT_EQ(counts.ncorr, 2);
  EXPECT_EQ(counts.nwyea, 2);
  EXPECT_EQ(counts.ncnay, 2);
  // loglik is the extended total rounded once.
  EXPECT_EQ(loglik, sgl((double(y) + double(n)) + (double(n) + double(y))));

  // Congress 2 alone starts at the right offsets and leaves congress 1 alone.
  counts = plog(st, files, test_workers(), loglik, grad, 2, 2, tables()).counts;
  EXPECT_EQ(st.llleg(1, 2), expect[0].ll);
  EXPECT_EQ(st.llleg(5, 2), sgl(double(y) + double(n)));
  EXPECT_EQ(st.llleg(6, 2), sgl(double(n) + double(y)));
  EXPECT_EQ(counts.ncorr, 2);  // counters recounted, not accumulated
}

TEST_F(MemoryFiles, ReturnsTheExtendedTotalNotTheRunningSum) {
  // 2000 equal votes: the double total is exact (2000 lp), the single running
  // sum drifts; the first run-log record prints both, loglik returns the total.
  constexpr int kVotes = 2000;
  StoreBuilder b;
  b.rows = {{.cong = 1, .id = 1, .x = kX, .votes = std::string(kVotes, '1')}};
  b.rcs.assign(kVotes, {.cong = 1, .spr = kSpr, .mid = kMid});
  b.build();
  for (int j = 1; j <= kVotes; ++j) st.rcok(j) = 1;
  real loglik = 0;
  WorkVector grad{};
  counts = plog(st, files, test_workers(), loglik, grad, 1, 1, tables()).counts;

  const real lp = tables().zlogcdf(45531);
  real running = 0;
  for (int v = 0; v < kVotes; ++v) running = running + lp;
  const double total = kVotes * double(lp);
  ASSERT_NE(double(running), total);
  EXPECT_EQ(loglik, sgl(total));
  EXPECT_EQ(st.llleg(1, 2), sgl(total));
  const auto log = lines_of(files.log.text());
  char want[64];
  std::snprintf(want, sizeof want, "%10d%20.3f%20.3f", kVotes, double(running), total);
  ASSERT_NE(cols(want, 11, 30), cols(want, 31, 50));  // the two differ in print
  EXPECT_EQ(log.at(0), want);
}

// ---- Report lines ----

TEST_F(MemoryFiles, ReportLinesColumnByColumn) {
  two_congress_store().build(1, 1);
  real loglik = 0;
  WorkVector grad{};
  counts = plog(st, files, test_workers(), loglik, grad, 1, 1, tables()).counts;

  // Values (table entries 45531 and 54471 of the worked vote, two of each):
  // running sum and T -3.02624, q 0.5, g = exp(T/4) = 0.46928, gradient with
  // respect to beta 2 (rho_yea (e_c - e_o) + rho_nay (e_o - e_c)) = -0.101.
  const auto log = lines_of(files.log.text());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(cols(log[0], 1, 10), "         4");
  EXPECT_EQ(cols(log[0], 11, 30), "              -3.026");
  EXPECT_EQ(cols(log[0], 31, 50), "              -3.026");
  EXPECT_EQ(log[0].size(), 50u);

  EXPECT_EQ(cols(log[1], 1, 6), " LOG-L");
  EXPECT_EQ(cols(log[1], 7, 16), "         4");
  EXPECT_EQ(cols(log[1], 17, 26), "         2");
  EXPECT_EQ(cols(log[1], 27, 34), " 0.50000");
  EXPECT_EQ(cols(log[1], 35, 42), " 0.46928");
  EXPECT_EQ(cols(log[1], 43, 50), " 1.00000");
  EXPECT_EQ(cols(log[1], 51, 58), " 0.50000");
  EXPECT_EQ(cols(log[1], 59, 66), " 5.00000");
  EXPECT_EQ(log[1].size(), 66u);

  const auto grd = lines_of(files.grad.text());
  ASSERT_EQ(grd.size(), 2u);
  for (const auto& g : grd) {
    EXPECT_EQ(cols(g, 1, 10), "         4");
    EXPECT_EQ(cols(g, 11, 30), "              -3.026");
    EXPECT_EQ(g.size(), 90u);
  }
  EXPECT_EQ(cols(grd[0], 71, 90), "              -0.101");
  for (int f = 0; f < 3; ++f) {  // sums of squares
    EXPECT_GT(std::stod(cols(grd[1], 31 + 20 * f, 50 + 20 * f)), 0.0);
  }

  const auto con = lines_of(files.console.text());
  ASSERT_EQ(con.size(), 1u);
  EXPECT_EQ(cols(con[0], 1, 4), " LNL");
  EXPECT_EQ(cols(con[0], 5, 14), "         4");
  EXPECT_EQ(cols(con[0], 15, 24), "         2");
  EXPECT_EQ(cols(con[0], 25, 39), "         -3.026");
  EXPECT_EQ(cols(con[0], 40, 47), "  0.5000");
  EXPECT_EQ(cols(con[0], 48, 55), "  0.4693");
  EXPECT_EQ(cols(con[0], 56, 63), "  1.0000");
  EXPECT_EQ(cols(con[0], 64, 71), "  0.5000");
  EXPECT_EQ(cols(con[0], 72, 79), "  5.0000");
  EXPECT_EQ(con[0].size(), 79u);
}

TEST_F(MemoryFiles, NoUsableVotePrintsZeros) {
  StoreBuilder b;
  b.rows = {{.cong = 1, .id = 1, .x = kX, .votes = "00"}, {.cong = 1, .id = 2, .x = kX, .votes = "09"}};
  b.rcs = {{.cong = 1, .spr = kSpr, .mid = kMid}, {.cong = 1, .spr = kSpr, .mid = kMid}};
  b.build();
  real loglik = 99;
  WorkVector grad{};
  counts = plog(st, files, test_workers(), loglik, grad, 1, 1, tables()).counts;
  EXPECT_EQ(loglik, 0.0f);
  const auto log = lines_of(files.log.text());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "         0               0.000               0.000");
  EXPECT_EQ(log[1], " LOG-L         0         0 0.00000 0.00000 1.00000 0.50000 5.00000");
  EXPECT_EQ(lines_of(files.console.text()).at(0),
            " LNL         0         0          0.000  0.0000  0.0000  1.0000  0.5000  5.0000");
  for (const auto& g : lines_of(files.grad.text())) {
    EXPECT_EQ(g,
              "         0               0.000               0.000               0.000               0.000");
  }
}

TEST_F(MemoryFiles, OneDimensionCarriesTwoWeights) {
  StoreBuilder b;
  b.ns = 1;
  b.rows = {{.cong = 1, .id = 1, .x = {0.2f, 0}, .votes = "16"},
            {.cong = 1, .id = 2, .x = {-0.4f, 0}, .votes = "61"}};
  b.rcs = {{.cong = 1, .spr = {0.3f, 0}, .mid = {0.1f, 0}}, {.cong = 1, .spr = {-0.2f, 0}, .mid = {0.0f, 0}}};
  b.build();
  real loglik = 0;
  WorkVector grad{};
  counts = plog(st, files, test_workers(), loglik, grad, 1, 1, tables()).counts;
  const auto log = lines_of(files.log.text());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].size(), 26u + 4 * 8);
  EXPECT_EQ(cols(log[1], 43, 58), " 1.00000 5.00000");
  EXPECT_EQ(lines_of(files.console.text()).at(0).size(), 39u + 4 * 8);
  for (const auto& g : lines_of(files.grad.text())) EXPECT_EQ(g.size(), 30u + 2 * 20);
  EXPECT_EQ(st.nvleg(1, 2) + st.nvleg(2, 2), 4);
}

// ---- The gradient trace file ----

TEST(PlogTraceFile, CreatedInTheWorkingDirectoryAtFirstCall) {
  char tmpl[] = "/tmp/plog_test_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(tmpl), 0);
  { std::ofstream("fort.27") << "stale contents\nof an earlier run\nthree\n"; }

  files.grad.close();
  files.log.open_memory();
  files.console.open_memory();
  two_congress_store().build(1, 1);
  real loglik = 0;
  WorkVector grad{};
  counts = plog(st, files, test_workers(), loglik, grad, 1, 1, tables()).counts;
  counts = plog(st, files, test_workers(), loglik, grad, 1, 1, tables()).counts;
  files.grad.flush();

  std::ifstream in("fort.27");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto lines = lines_of(text);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(cols(lines[0], 1, 10), "         4");
  EXPECT_EQ(lines[0], lines[2]);

  files.grad.close();
  files.log.close();
  files.console.close();
  std::remove("fort.27");
  ASSERT_EQ(chdir(old), 0);
  rmdir(tmpl);
}

}  // namespace
}  // namespace kestal
