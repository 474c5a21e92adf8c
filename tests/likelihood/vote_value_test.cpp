#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "likelihood/likelihood.hpp"
#include "parallel/workers.hpp"
#include "support/store_builder.hpp"
#include "support/tables.hpp"
#include "support/test_run.hpp"

namespace kestal {
namespace {

using testing::StoreBuilder;
using testing::tables;

class VoteValueTest : public testing::RunTest {};

// A coordinate in [-1.2, 1.2) from a hash of (a, b, c): positions, spreads
// and midpoints that vary from vote to vote, some beyond the unit circle,
// so that the votes reach both tails and the clamp of the table.
real spread_value(int a, int b, int c) {
  const unsigned h = (static_cast<unsigned>(a * 7919 + b * 104729 + c * 1299709) * 2654435761u) >> 8;
  return static_cast<real>(static_cast<double>(h % 24000u) / 10000.0 - 1.2);
}

// Every vote's value, taken one at a time, against the whole-matrix
// evaluation: the rows' totals (the votes' lp summed in double in row
// order, stored single) bit for bit, the votes counted, the classification.
// In one and two dimensions, with a large and a negative beta.
TEST_F(VoteValueTest, EveryVoteAsTheWholeMatrixEvaluationFormsIt) {
  struct Case {
    int ns;
    std::vector<real> w;
  };
  const Case cases[] = {{1, {1.0f, 7.5f}}, {2, {1.0f, 0.4375f, 5.25f}}, {2, {1.0f, 1.3f, -2.0f}}};
  for (const Case& cs : cases) {
    SCOPED_TRACE("ns " + std::to_string(cs.ns) + " beta " + std::to_string(cs.w.back()));
    StoreBuilder b;
    b.ns = cs.ns;
    b.weights = cs.w;
    const int congs[][2] = {{40, 90}, {25, 130}};  // rows, roll calls
    for (int c = 1; c <= 2; ++c) {
      for (int j = 0; j < congs[c - 1][1]; ++j)
        b.rcs.push_back({.cong = c,
                         .spr = {spread_value(c, j, 1), spread_value(c, j, 2)},
                         .mid = {spread_value(c, j, 3), spread_value(c, j, 4)}});
      for (int k = 0; k < congs[c - 1][0]; ++k) {
        std::string v;
        for (int j = 0; j < congs[c - 1][1]; ++j) v += "0163945"[(k * 31 + j * 17 + c) % 7];
        b.rows.push_back(
            {.cong = c, .id = k + 1, .x = {spread_value(c, k, 5), spread_value(c, k, 6)}, .votes = v});
      }
    }
    b.build(st);
    for (int j = 1; j <= st.nrctot; ++j) st.rcok(j) = j % 13 != 0;
    tables(st);
    Workers workers(3);
    const LoglikFit fit = total_loglik(st, workers);

    long long votes = 0, correct = 0;
    ext total = 0;
    int rc_off = 0, row = 1;
    for (int c = 1; c <= 2; ++c) {
      for (int k = 0; k < st.nlegc(c); ++k, ++row) {
        ext r = 0;
        int nv = 0;
        for (int jj = 1; jj <= st.nrcc(c); ++jj) {
          const int j = rc_off + jj;
          if (!st.rcok(j) || st.lmiss(row, jj)) continue;
          real x[2], mid[2], spr[2];
          for (int d = 0; d < cs.ns; ++d) {
            x[d] = st.xleg(row, d + 1);
            mid[d] = st.mid(j, d + 1);
            spr[d] = st.spr(j, d + 1);
          }
          const VoteValue v =
              vote_value(st.tab, cs.ns, st.weights().data(), x, mid, spr, st.lyea(row, jj) == 1);
          ASSERT_EQ(v.lp, slog(static_cast<ext>(v.p))) << "row " << row << " roll call " << jj;
          r = r + static_cast<ext>(v.lp);
          ++nv;
          correct += v.correct;
        }
        const LoglikRow& got = at0(fit.rows, row - fit.row_first);
        ASSERT_EQ(sgl(r), got.ll) << "row " << row;
        ASSERT_EQ(nv, got.votes) << "row " << row;
        total = total + r;
        votes += nv;
      }
      rc_off += st.nrcc(c);
    }
    EXPECT_EQ(total, fit.loglik);
    EXPECT_EQ(votes, fit.votes);
    EXPECT_EQ(correct, fit.correct);
  }
}

}  // namespace
}  // namespace kestal
