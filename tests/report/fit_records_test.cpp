// The records of one whole-matrix evaluation: the run log, the gradient
// trace file fort.27 and the console, from the fit total_loglik returns.
#include <unistd.h>
#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "likelihood/likelihood.hpp"
#include "likelihood/likelihood_support.hpp"
#include "parallel/workers.hpp"
#include "report/report.hpp"
#include "support/store_builder.hpp"
#include "support/test_run.hpp"

namespace kestal {
namespace {

using testing::cols;
using testing::lines_of;
using testing::MemoryFiles;
using testing::StoreBuilder;

// total_loglik over st's range (one thread), its records written to `files`
// as the run writes them.
LoglikFit evaluate_and_report(Store& st, Files& files) {
  testing::tables(st);
  Workers workers(1);
  const LoglikFit fit = total_loglik(st, workers);
  // The evaluation is not given the files, so the lines checked in the tests below come from this
  // call. The weights are passed beside the fit because the LOG-L and LNL lines end with them.
  write_fit_records(files, fit, st.weights());
  return fit;
}

using testing::kMid;
using testing::kSpr;
using testing::kX;
using testing::two_congress_store;

// ---- Report lines ----

TEST_F(MemoryFiles, ReportLinesColumnByColumn) {
  two_congress_store().build(st, 1, 1);
  evaluate_and_report(st, files);

  // Values (table entries 45531 and 54471 of the worked vote, two of each):
  // running sum and T -3.02624, q 0.5, g = exp(T/4) = 0.46928, gradient with
  // respect to beta 2 (rho_yea (e_c - e_o) + rho_nay (e_o - e_c)) = -0.101.
  const auto log = lines_of(files.log.text());
  // One evaluation adds two log lines. The first has 10 + 20 + 20 = 50 columns: the vote count,
  // then the running sum and the total, which are equal here. The second has 6 + 2 x 10 + 5 x 8 =
  // 66.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(cols(log[0], 1, 10), "         4");
  EXPECT_EQ(cols(log[0], 11, 30), "              -3.026");
  EXPECT_EQ(cols(log[0], 31, 50), "              -3.026");
  EXPECT_EQ(log[0].size(), 50u);

  EXPECT_EQ(cols(log[1], 1, 6), " LOG-L");
  EXPECT_EQ(cols(log[1], 7, 16), "         4");
  EXPECT_EQ(cols(log[1], 17, 26), "         2");
  // 2 of the 4 votes give q = 0.50000, and exp(-3.02624 / 4) gives 0.46928. The last three fields
  // are the weights.
  EXPECT_EQ(cols(log[1], 27, 34), " 0.50000");
  EXPECT_EQ(cols(log[1], 35, 42), " 0.46928");
  EXPECT_EQ(cols(log[1], 43, 50), " 1.00000");
  EXPECT_EQ(cols(log[1], 51, 58), " 0.50000");
  EXPECT_EQ(cols(log[1], 59, 66), " 5.00000");
  EXPECT_EQ(log[1].size(), 66u);

  const auto grd = lines_of(files.grad.text());
  // Both trace lines have 10 + 4 x 20 = 90 columns and start with the count and the sum. Columns
  // 31-90 hold three values, the gradient on the first line and its sums of squares on the second,
  // where only the sign is checked.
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

  // The console line repeats the LOG-L figures in other widths, 4 + 10 + 10 + 15 + 5 x 8 = 79
  // columns, and with four decimals, so g shows as 0.4693.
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

// The codes 0 and 9 add nothing to the count, which stays 0. The two ratios over that count must
// then print as 0, not as NaN, and g not as exp(0) = 1. The weights print unchanged.
TEST_F(MemoryFiles, NoUsableVotePrintsZeros) {
  StoreBuilder b;
  b.rows = {{.cong = 1, .id = 1, .x = kX, .votes = "00"}, {.cong = 1, .id = 2, .x = kX, .votes = "09"}};
  b.rcs = {{.cong = 1, .spr = kSpr, .mid = kMid}, {.cong = 1, .spr = kSpr, .mid = kMid}};
  b.build(st);
  EXPECT_EQ(evaluate_and_report(st, files).rounded, 0.0f);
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
  b.build(st);
  const LoglikFit fit = evaluate_and_report(st, files);
  const auto log = lines_of(files.log.text());
  ASSERT_EQ(log.size(), 2u);
  // With one dimension the 0.5 weight drops out, leaving q, g and two weights: 26 + 4 x 8 = 58
  // columns. The console line shrinks to 39 + 4 x 8 and each trace line to 30 + 2 x 20.
  EXPECT_EQ(log[1].size(), 26u + 4 * 8);
  EXPECT_EQ(cols(log[1], 43, 58), " 1.00000 5.00000");
  EXPECT_EQ(lines_of(files.console.text()).at(0).size(), 39u + 4 * 8);
  for (const auto& g : lines_of(files.grad.text())) EXPECT_EQ(g.size(), 30u + 2 * 20);
  ASSERT_EQ(fit.rows.size(), 2u);
  EXPECT_EQ(fit.rows[0].votes + fit.rows[1].votes, 4);
}

// ---- The gradient trace file ----

using PlogTraceFile = testing::RunTest;

TEST_F(PlogTraceFile, CreatedInTheWorkingDirectoryAtFirstCall) {
  char tmpl[] = "/tmp/plog_test_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The trace file is opened by a relative name, so the test moves into a fresh directory and
  // plants a longer file there under the same name.
  ASSERT_EQ(chdir(tmpl), 0);
  { std::ofstream("fort.27") << "stale contents\nof an earlier run\nthree\n"; }

  // The trace starts closed, so the first evaluation has to open it; the other two outputs stay in
  // memory.
  files.grad.close();
  files.log.open_memory();
  files.console.open_memory();
  two_congress_store().build(st, 1, 1);
  evaluate_and_report(st, files);
  evaluate_and_report(st, files);
  // The trace is still open here, so its buffered lines must reach the disk before the file is
  // read back.
  files.grad.flush();

  std::ifstream in("fort.27");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto lines = lines_of(text);
  // Two evaluations of two lines each give 4: the first call replaced the three stale lines, and
  // the second appended instead of opening the file anew.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(cols(lines[0], 1, 10), "         4");
  EXPECT_EQ(lines[0], lines[2]);

  files.grad.close();
  files.log.close();
  files.console.close();
  // rmdir removes only an empty directory, so the file goes first, and the old working directory
  // is restored before the temporary one disappears.
  std::remove("fort.27");
  ASSERT_EQ(chdir(old), 0);
  rmdir(tmpl);
}

// Two fields of 15 columns with three decimals each.
TEST(FitRecords, WeightStepRecord) {
  EXPECT_EQ(weight_step_record(-1234.25, 17.0), "      -1234.250         17.000");
}

}  // namespace
}  // namespace kestal
