// The legislator phase's variance terms and the standard errors of the
// legislator result records, against the covariances of the time paths.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

// Legislator 1 serves congresses 1-4 (degree 0 shown), legislator 2 all of
// 1-7 (degree 1 shown: the linear terms enter; the roll calls of 5-7, where
// he votes alone, are unanimous and do not count), two dimensions, ndeg 1.
// Few roll calls, so that the variances are large enough for the three
// decimals of the result records to show every term.
//
// varc(v, 1..6) holds, in the parameter order (constant 1, constant 2,
// linear 1, linear 2), the elements (1,1), (3,3), (1,3), (2,2), (4,4), (2,4)
// of the covariance of the degree shown (zeros for what degree 0 lacks); a
// row at time value t has the variances
//   s1 = varc1 + t^2 varc2 + 2 t varc3,   s2 = varc4 + t^2 varc5 + 2 t varc6
// and the standard errors sqrt|s|.
TEST(LegislatorPhase, VarianceTermsAndStandardErrorsFromTheTimePathCovariances) {
  testing::SimSpec s;
  s.ns = 2;
  s.served = testing::range(1, 4);
  s.ncong = 7;
  s.nrc = 8;
  s.drift = {0.05f, -0.03f};
  s.seed = 5;
  testing::StoreBuilder b = testing::simulate(s);
  b.ndeg = 1;

  kestal::Run run(RunOptions{
      .dir = "", .threads = 1, .quiet = false, .converge = 0, .command = {}, .version = {}, .commit = {}});
  b.build(run.st);
  testing::tables(run.st);
  for (OutFile* f : {&run.files.console, &run.files.log, &run.files.path, &run.files.legres})
    f->open_memory();

  // The covariances each legislator's estimate leaves, from a copy of the
  // store as the phase finds it (a legislator's estimate reads only his own
  // rows, so the phase computes the same).
  struct Want {
    int id, m;
    std::array<real, 7> varc;  // varc[1..6]
  };
  std::vector<Want> want;
  for (const auto& [id, m] : {std::pair{1, 0}, std::pair{2, 1}}) {
    Store copy = run.st;
    LegislatorEstimate r;
    LegislatorScratch scratch;
    LegislatorNotes notes;
    estimate_legislator(copy, id, r, scratch, notes);
    const Mat1<real>& c = r.cov[static_cast<std::size_t>(m)];
    Want w{id, m, {}};
    if (m == 0)
      w.varc = {0, c(1, 1), 0, 0, c(2, 2), 0, 0};
    else
      w.varc = {0, c(1, 1), c(3, 3), c(1, 3), c(2, 2), c(4, 4), c(2, 4)};
    want.push_back(w);
  }

  const long long nvtot = legislator_phase(run);
  for (const Want& w : want) {
    SCOPED_TRACE(w.id);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(run.st.varc(w.id, k), w.varc[static_cast<std::size_t>(k)]) << k;
  }

  legislator_results(run, nvtot);
  const auto rows = lines_of(run.files.legres.text());
  Store& rs = run.st;
  ASSERT_EQ(static_cast<int>(rows.size()), rs.nlegtot);
  int with_slope = 0;
  for (int i = 1; i <= rs.nlegtot; ++i) {
    SCOPED_TRACE(i);
    const Want& w = want[static_cast<std::size_t>(rs.id(i) - 1)];
    const double t = rs.xleg(i, 3);
    const auto& v = w.varc;
    const double s1 =
        static_cast<double>(v[1]) + t * t * static_cast<double>(v[2]) + 2.0 * t * static_cast<double>(v[3]);
    const double s2 =
        static_cast<double>(v[4]) + t * t * static_cast<double>(v[5]) + 2.0 * t * static_cast<double>(v[6]);
    with_slope += w.m == 1 && t != 0.0;
    RowRecord r;
    r.lcong = rs.lcong(i);
    r.id = rs.id(i);
    r.state = rs.state(i);
    r.dist = rs.dist(i);
    r.party = rs.party(i);
    r.stname = chars(rs.stname(i));
    r.vname = chars(rs.vname(i));
    r.x = {rs.xleg(i, 1), rs.xleg(i, 2)};
    r.errors = RowErrors{s1, s2, std::sqrt(std::fabs(s1)), std::sqrt(std::fabs(s2))};
    r.ll = {rs.llleg(i, 1), rs.llleg(i, 2)};
    r.nv = {rs.nvleg(i, 1), rs.nvleg(i, 2), rs.nvleg(i, 3), rs.nvleg(i, 4)};
    r.gmp = {gmp(rs.llleg(i, 1), rs.nvleg(i, 1)), gmp(rs.llleg(i, 2), rs.nvleg(i, 2))};
    EXPECT_EQ(rows[static_cast<std::size_t>(i - 1)], row_record_2d(r));
  }
  EXPECT_GE(with_slope, 6);
}

}  // namespace
}  // namespace kestal
