// total_loglik on thread teams of several sizes: the totals, the counters and
// the per-row sums of one thread whatever the blocks and the team, and a stop
// in one block that releases the threads waiting for its sums.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "likelihood_support.hpp"
#include "parallel/workers.hpp"
#include "records/stop.hpp"
#include "support/store_builder.hpp"

namespace kestal {
namespace {

using testing::kMid;
using testing::kSpr;
using testing::kX;
using testing::Plog;
using testing::StoreBuilder;
using testing::tables;

TEST_F(Plog, TotalsInRowOrderWhateverTheBlocksAndThreads) {
  // Five congresses of different widths, about 175 000 row-roll-call pairs:
  // several blocks of rows, some spanning a congress boundary. Every yea has
  // the worked yea's lp and every nay the worked nay's, in a pattern that
  // makes the single-precision running sum depend on the order of the votes;
  // the oracle is that sum taken row by row, vote by vote.
  struct Congress {
    int rows, rcs;
  };
  const Congress congs[] = {{80, 300}, {30, 700}, {400, 50}, {60, 500}, {200, 400}};
  StoreBuilder b;
  std::vector<std::string> votes;
  for (int c = 1; c <= 5; ++c) {
    const Congress& cg = congs[c - 1];
    for (int j = 0; j < cg.rcs; ++j) b.rcs.push_back({.cong = c, .spr = kSpr, .mid = kMid});
    for (int k = 0; k < cg.rows; ++k) {
      std::string v;
      for (int j = 0; j < cg.rcs; ++j) {
        const unsigned h = (static_cast<unsigned>(c * 7919 + k * 104729 + j * 1299709) * 2654435761u) >> 28;
        v += h < 2 ? '0' : (h < 9 ? '1' : '6');
      }
      b.rows.push_back({.cong = c, .id = k + 1, .x = kX, .votes = v});
      votes.push_back(v);
    }
  }
  b.build(st, 1, 5);
  for (int j = 1; j <= st.nrctot; ++j) st.rcok(j) = j % 97 != 0;  // a few roll calls unusable

  const real y = tables(st).zlogcdf(45531), n = tables(st).zlogcdf(54471);
  real running = 0;
  double total = 0;
  long long nvotes = 0, nyea = 0;
  int rc_off = 0;
  std::size_t row = 0;
  for (const Congress& cg : congs) {
    for (int k = 0; k < cg.rows; ++k, ++row) {
      double r = 0;
      for (int j = 0; j < cg.rcs; ++j) {
        const char v = votes[row][static_cast<std::size_t>(j)];
        if (v == '0' || !st.rcok(rc_off + j + 1)) continue;
        const real lp = v == '1' ? y : n;
        running = running + lp;
        r = r + double(lp);
        ++nvotes;
        nyea += v == '1';
      }
      total = total + r;
    }
    rc_off += cg.rcs;
  }

  const LoglikFit one = evaluate(1, 5);
  EXPECT_EQ(one.lp_sum, running);
  EXPECT_EQ(one.loglik, total);
  EXPECT_EQ(one.votes, nvotes);
  EXPECT_EQ(one.counts.nwyea, nyea);
  EXPECT_EQ(one.counts.ncnay, nvotes - nyea);
  ASSERT_EQ(one.rows.size(), static_cast<std::size_t>(st.nlegtot));

  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    Workers team(threads);
    const LoglikFit fit = total_loglik(st, team);
    EXPECT_EQ(fit.lp_sum, one.lp_sum);
    EXPECT_EQ(fit.loglik, one.loglik);
    EXPECT_EQ(fit.votes, one.votes);
    EXPECT_EQ(fit.correct, one.correct);
    EXPECT_EQ(fit.grad_sums, one.grad_sums);
    EXPECT_EQ(fit.row_first, one.row_first);
    ASSERT_EQ(fit.rows.size(), one.rows.size());
    for (std::size_t k = 0; k < fit.rows.size(); ++k) {
      ASSERT_EQ(fit.rows[k].ll, one.rows[k].ll) << "row " << k + 1;
      ASSERT_EQ(fit.rows[k].votes, one.rows[k].votes) << "row " << k + 1;
      ASSERT_EQ(fit.rows[k].wrong, one.rows[k].wrong) << "row " << k + 1;
    }
  }
}

TEST_F(Plog, AStopLetsGoTheBlocksWaitingForTheSums) {
  // Congress 1 (four blocks of three rows of 2900 votes) votes, and its last
  // row's position is not a number; the rows of congresses 2-21 (some 160
  // blocks) never vote and cost next to nothing, so the other threads run
  // far ahead and wait for the sums of congress 1.
  StoreBuilder b;
  for (int j = 0; j < 2900; ++j) b.rcs.push_back({.cong = 1, .spr = kSpr, .mid = kMid});
  for (int c = 2; c <= 21; ++c)
    for (int j = 0; j < 10; ++j) b.rcs.push_back({.cong = c, .spr = kSpr, .mid = kMid});
  for (int k = 0; k < 12; ++k)
    b.rows.push_back({.cong = 1, .id = k + 1, .x = kX, .votes = std::string(2900, '1')});
  for (int c = 2; c <= 21; ++c)
    for (int k = 0; k < 500; ++k)
      b.rows.push_back({.cong = c, .id = k + 1, .x = kX, .votes = std::string(10, '0')});
  b.build(st, 1, 21);
  for (int j = 1; j <= st.nrctot; ++j) st.rcok(j) = 1;
  st.xleg(12, 1) = std::nanf("");
  st.nfirst = 1;
  st.nlast = 21;
  tables(st);
  for (int threads : {1, 2, 8}) {
    Workers team(threads);
    EXPECT_THROW(total_loglik(st, team), Stop) << threads << " threads";
  }
}

}  // namespace
}  // namespace kestal
