// The legislator phase's variance terms and the standard errors of the
// legislator result records: a hand-worked record set, and the variances of
// a run's records against the time-path covariances as a quadratic form.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.hpp"
#include "driver/phases.hpp"
#include "legislator/legislator_fixture.hpp"
#include "report/report.hpp"

namespace kestal {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t b = 0;
  for (std::size_t e; (e = text.find('\n', b)) != std::string::npos; b = e + 1)
    out.push_back(text.substr(b, e - b));
  return out;
}

// Columns first..last (1-based) of a record.
std::string columns(const std::string& line, std::size_t first, std::size_t last) {
  return line.substr(first - 1, last - first + 1);
}

// A run of one thread whose console, log, path and result files are kept in
// memory.
struct MemoryRun {
  kestal::Run run{RunOptions{
      .dir = "", .threads = 1, .quiet = true, .converge = 0, .command = {}, .version = {}, .commit = {}}};
  MemoryRun() {
    for (OutFile* f : {&run.files.console, &run.files.log, &run.files.path, &run.files.legres})
      f->open_memory();
  }
};

// legislator_results on values set by hand: two rows of legislator 1 and one
// of legislator 2. The record's columns 41-82 hold x1, x2, e1, e2, s1, s2
// (F7.3 each), 83-106 the two log-likelihoods (F12.5), 107-126 the four vote
// counts, 127-140 the two geometric mean probabilities. The variances and
// standard errors, worked out by hand from varc and the time value t:
//   s1 = varc1 + t^2 varc2 + 2 t varc3,  s2 = varc4 + t^2 varc5 + 2 t varc6,
//   e = sqrt|s|.
TEST(LegislatorResults, RecordsOfHandWorkedVariances) {
  testing::StoreBuilder b;
  b.ns = 2;
  b.rows = {{.cong = 1, .id = 1, .x = {0.25f, -0.5f}, .votes = "16"},
            {.cong = 2, .id = 1, .x = {0.375f, -0.625f}, .votes = "61"},
            {.cong = 2, .id = 2, .x = {-0.125f, 0.75f}, .votes = "16"}};
  b.rcs = {{.cong = 1, .spr = {}, .mid = {}},
           {.cong = 1, .spr = {}, .mid = {}},
           {.cong = 2, .spr = {}, .mid = {}},
           {.cong = 2, .spr = {}, .mid = {}}};
  MemoryRun m;
  Store& st = m.run.st;
  b.build(st);
  // varc of legislator 1: exact binary fractions, so that no printed digit
  // sits on a rounding tie.
  const std::array<real, 6> v1{0.0625f, 0.015625f, 0.0078125f, 0.25f, 0.0625f, -0.03125f};
  const std::array<real, 6> v2{-0.046875f, 0.0f, 0.0f, 0.015625f, 0.0f, 0.0f};
  for (int k = 1; k <= 6; ++k) {
    st.varc(1, k) = v1[static_cast<std::size_t>(k - 1)];
    st.varc(2, k) = v2[static_cast<std::size_t>(k - 1)];
  }
  st.xleg(1, 3) = 0.5f;  // t
  st.xleg(2, 3) = -0.5f;
  st.xleg(3, 3) = 0.0f;
  st.llleg(1, 1) = -3.5f;  // over 5 votes: exp(-0.7) = 0.49659
  st.nvleg(1, 1) = 5;
  st.llleg(1, 2) = -4.0f;  // over 6 votes: exp(-2/3) = 0.51342
  st.nvleg(1, 2) = 6;
  st.nvleg(1, 3) = 1;
  st.nvleg(1, 4) = 2;

  legislator_results(m.run, 11);
  const std::vector<std::string> rec = lines_of(m.run.files.legres.text());
  ASSERT_EQ(rec.size(), 3u);
  struct Want {
    const char* x;       // columns 41-54: x1, x2
    const char* errors;  // columns 55-82: e1, e2, s1, s2
  };
  const Want want[] = {
      // t = 0.5: s1 = 0.0625 + 0.00390625 + 0.0078125 = 0.07421875 (e1 0.27243),
      // s2 = 0.25 + 0.015625 - 0.03125 = 0.234375 (e2 0.48412).
      {"  0.250 -0.500", "  0.272  0.484  0.074  0.234"},
      // t = -0.5: s1 = 0.0625 + 0.00390625 - 0.0078125 = 0.05859375 (e1 0.24206),
      // s2 = 0.25 + 0.015625 + 0.03125 = 0.296875 (e2 0.54486).
      {"  0.375 -0.625", "  0.242  0.545  0.059  0.297"},
      // A negative variance: the error of its absolute value, the variance
      // as it is. s1 = -0.046875 (e1 0.21651), s2 = 0.015625 (e2 0.125).
      {" -0.125  0.750", "  0.217  0.125 -0.047  0.016"},
  };
  for (std::size_t r = 0; r < 3; ++r) {
    SCOPED_TRACE(r + 1);
    EXPECT_EQ(columns(rec[r], 41, 54), want[r].x);
    EXPECT_EQ(columns(rec[r], 55, 82), want[r].errors);
  }
  EXPECT_EQ(columns(rec[0], 83, 140), "    -3.50000    -4.00000    5    6    1    2  0.497  0.513");
  EXPECT_EQ(columns(rec[1], 83, 140), "     0.00000     0.00000    0    0    0    0  0.000  0.000");
}

// Legislator 1 serves congresses 1-4 (degree 0 shown), legislator 2 all of
// 1-7 (degree 1 shown: the linear terms enter; the roll calls of 5-7, where
// he votes alone, are unanimous and do not count), two dimensions, ndeg 1.
// Few roll calls, so that the variances are large enough for the three
// decimals of the result records to show every term.
//
// A row's variance in dimension d is that of its position: the quadratic
// form e' C e of the covariance C of the degree shown, e holding 1 at the
// constant of dimension d and the time value t at its linear term
// (parameter (j - 1) ns + d is coefficient j of dimension d). The records
// must print it (to their three decimals), and its square root.
TEST(LegislatorPhase, RowVariancesAreThoseOfThePositionUnderTheCovariance) {
  testing::SimSpec s;
  s.ns = 2;
  s.served = testing::range(1, 4);
  s.ncong = 7;
  s.nrc = 8;
  s.drift = {0.05f, -0.03f};
  s.seed = 5;
  testing::StoreBuilder b = testing::simulate(s);
  b.ndeg = 1;
  MemoryRun m;
  b.build(m.run.st);
  testing::tables(m.run.st);

  // The covariance of each legislator's degree shown, from his estimate on a
  // copy of the store as the phase finds it (a legislator's estimate reads
  // only the store).
  const int shown[3] = {0, 0, 1};  // by id
  std::array<Mat1<real>, 3> cov;
  for (int id : {1, 2}) {
    Store copy = m.run.st;
    LegislatorEstimate r;
    LegislatorScratch scratch;
    LegislatorNotes notes;
    estimate_legislator(copy, id, r, scratch, notes);
    cov[static_cast<std::size_t>(id)] = r.cov[static_cast<std::size_t>(shown[id])];
  }

  const long long nvtot = legislator_phase(m.run);
  legislator_results(m.run, nvtot);
  const Store& st = m.run.st;
  const std::vector<std::string> rec = lines_of(m.run.files.legres.text());
  ASSERT_EQ(static_cast<int>(rec.size()), st.nlegtot);
  int with_slope = 0;
  for (int i = 1; i <= st.nlegtot; ++i) {
    SCOPED_TRACE(i);
    const int id = st.id(i);
    const int np = (shown[id] + 1) * 2;
    const double t = st.xleg(i, 3);
    with_slope += shown[id] == 1 && t != 0.0;
    for (int d = 1; d <= 2; ++d) {
      std::array<double, 4> e{};
      e[static_cast<std::size_t>(d - 1)] = 1.0;
      if (np == 4) e[static_cast<std::size_t>(d + 1)] = t;
      double var = 0;
      for (int p = 1; p <= np; ++p)
        for (int q = 1; q <= np; ++q)
          var += e[static_cast<std::size_t>(p - 1)] *
                 static_cast<double>(cov[static_cast<std::size_t>(id)](p, q)) *
                 e[static_cast<std::size_t>(q - 1)];
      const std::size_t se_at = 55 + 7 * static_cast<std::size_t>(d - 1);   // e1, e2
      const std::size_t var_at = 69 + 7 * static_cast<std::size_t>(d - 1);  // s1, s2
      EXPECT_NEAR(std::atof(columns(rec[static_cast<std::size_t>(i - 1)], var_at, var_at + 6).c_str()), var,
                  0.0005 + 1e-6)
          << "dimension " << d;
      EXPECT_NEAR(std::atof(columns(rec[static_cast<std::size_t>(i - 1)], se_at, se_at + 6).c_str()),
                  std::sqrt(std::fabs(var)), 0.0005 + 1e-6)
          << "dimension " << d;
      EXPECT_GT(var, 0.001) << "dimension " << d;  // large enough to show
    }
  }
  EXPECT_GE(with_slope, 6);
}

}  // namespace
}  // namespace kestal
