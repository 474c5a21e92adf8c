// Tests of the result-file and run-log records.
//
// Expected lines are written field by field (one string literal per field of
// the layout), so each literal stands at the columns its field occupies.
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "codec/input_records.hpp"
#include "likelihood/likelihood.hpp"
#include "records/records.hpp"
#include "report/report.hpp"

namespace kestal {
namespace {

// The count must not be negative: the cast would turn it into a huge length.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A covariance matrix with the given diagonal and zeros elsewhere.
Mat1<real> diagonal(std::vector<real> d) {
  const int n = static_cast<int>(d.size());
  Mat1<real> cov(n, n, 0);
  // The matrix counts from 1 and the vector from 0, hence p - 1.
  for (int p = 1; p <= n; ++p) cov(p, p) = d[static_cast<std::size_t>(p - 1)];
  return cov;
}

// coef(j, d) = j + d/10, so the printed order shows whether rows (degree) or
// columns (dimension) run fastest.
Mat1<real> numbered_coef(int ns) {
  // There are five rows whatever degree is printed. Degree 3 uses rows 1 to 4, so a value such as
  // 5.1 in a record would show that one row too many was written.
  Mat1<real> coef(5, ns, 0);
  for (int j = 1; j <= 5; ++j)
    for (int d = 1; d <= ns; ++d) coef(j, d) = static_cast<real>(j) + static_cast<real>(d) / 10;
  return coef;
}

// Four different counts, so that two of them exchanged in a row record would show.
constexpr std::array<int, 4> kNv = {400, 410, 30, 35};

// A cut with its counts: correct above, wrong above, wrong below, correct
// below (the start record's order).
CutResult cut_of(real at, int correct_above, int wrong_above, int wrong_below, int correct_below) {
  // The fields are set by name, so the order of the arguments here does not depend on the order in
  // which CutResult declares them.
  CutResult r;
  r.cut = at;
  r.correct_above = correct_above;
  r.wrong_above = wrong_above;
  r.wrong_below = wrong_below;
  r.correct_below = correct_below;
  return r;
}

// Counters whose two error counts differ, so that their order in a record
// shows: 19 nay and 21 yea votes classified wrongly.
constexpr Counts kCounters{.ncorr = 400, .ncyea = 230, .nwyea = 21, .nwnay = 19, .ncnay = 170};

// A row of the legislator result file.
RowRecord row(int lcong, int id, std::string_view stname, std::string_view vname, std::array<real, 2> x,
              std::array<real, 2> ll, std::array<int, 4> nv, std::array<real, 2> gmp) {
  // State, district and party get fixed values that a test may overwrite afterwards. The errors
  // member is left as constructed; the two-dimensional tests set it themselves.
  RowRecord r;
  r.lcong = lcong;
  r.id = id;
  r.state = 24;
  r.dist = 7;
  r.party = 100;
  r.stname = stname;
  r.vname = vname;
  r.x = x;
  r.ll = ll;
  r.nv = nv;
  r.gmp = gmp;
  return r;
}

// A value whose three-decimal form differs between double (0.234) and its
// single-precision rounding (0.235): shows a double printed without a
// rounding to single.
constexpr ext kJustBelowTie = 0.2345 - 1e-12;

// One expected record. make is a plain function pointer, so a lambda in the table can capture
// nothing and builds its inputs in its own body. name becomes part of the test's name and must
// therefore be unique and made of letters, digits or underscores.
struct RecordCase {
  const char* name;
  std::string (*make)();
  std::string want;
};

// Values are chosen so that an exchange, a missing field or a wrong width changes the text. A
// number too wide for its field is expected as asterisks over the full width, with the fields
// after it still in their columns.
const RecordCase kRecords[] = {
    {"WeightsTwoDimensions",
     [] {
       // Ten blanks come first, then each weight in 10 columns with six decimals, so 12.3456789 is
       // rounded to 12.345679.
       const real w[] = {1.0f, 0.5f, 12.3456789f};
       return weights_line(w);
     },
     blanks(10) + "  1.000000"
                  "  0.500000"
                  " 12.345679"},
    {"StartRecord1d", [] { return start_record_1d(93, 7, 440, cut_of(-0.25f, 200, 10, 20, 190)); },
     // percent 100 (200 + 190) / 420
     "  93"
     "    7"
     " 440"
     " 200"
     "  10"
     "  20"
     " 190"
     " -0.250"
     " 92.857"},
    {"StartRecord1dNoVotesHasZeroPercent",
     [] { return start_record_1d(93, 8, 440, cut_of(1.5f, 0, 0, 0, 0)); },
     "  93"
     "    8"
     " 440"
     "   0"
     "   0"
     "   0"
     "   0"
     "  1.500"
     "  0.000"},
    {"StartRecord1dCountOrder",
     // correct above, wrong above, wrong below, correct below: percent 100 (3 + 4) / 10
     [] { return start_record_1d(1, 1, 10, cut_of(0.0f, 3, 1, 2, 4)); },
     "   1"
     "    1"
     "  10"
     "   3"
     "   1"
     "   2"
     "   4"
     "  0.000"
     " 70.000"},
    {"CuttingPlaneStartRecord",
     [] {
       // The errors (15) are printed before the votes (410 = 210 + 200), then the two codes in 2
       // columns each. Of the normal only the first ns = 2 components follow, then the cut and the
       // two means.
       CutPlane p;
       p.normal[0] = 0.6f;
       p.normal[1] = -0.8f;
       p.normal[2] = 9.0f;  // beyond ns: not printed
       p.cut = 0.125f;
       p.yea_mean = -0.3f;
       p.nay_mean = 0.4f;
       p.below_code = 1;
       p.above_code = 6;
       p.nerr = 15;
       p.nvot = 410;
       return cutplane_start_record(101, 1234, 210, 200, p, 2);
     },
     " 101"
     " 1234"
     " 210"
     " 200"
     "  15"
     " 410"
     " 1"
     " 6"
     "  0.600"
     " -0.800"
     "  0.125"
     " -0.300"
     "  0.400"},
    {"KernelOneDimensionEndsAtColumn58",
     [] {
       // 1000.000 needs 8 characters and the field has 7, so it prints as asterisks, while -10.500
       // fits exactly. In the counters the 19 wrong nays come before the 21 wrong yeas, although
       // Counts is filled in the other order.
       const real spr[] = {1000.0f};
       const real mid[] = {-10.5f};
       return kernel_record(93, 7, 250, 190, kCounters, 0.8123f, spr, mid);
     },
     "  93"
     "    7"
     " 250"
     " 190"
     " 400"
     " 230"
     "  19"
     "  21"
     " 170"
     "  0.812"
     "*******"
     "-10.500"},
    {"KernelTwoDimensionsPairsAndOverflow",
     [] {
       // The pairs run by dimension: spread 1, midpoint 1, spread 2, midpoint 2. -100.000 is one
       // character too wide because of its sign, and 999.999 is the largest value that still fits.
       const real spr[] = {0.5f, -100.0f};
       const real mid[] = {0.25f, 999.999f};
       return kernel_record(93, 7, 250, 190, kCounters, 0.0f, spr, mid);
     },
     "  93"
     "    7"
     " 250"
     " 190"
     " 400"
     " 230"
     "  19"
     "  21"
     " 170"
     "  0.000"
     "  0.500"
     "  0.250"
     "*******"
     "999.999"},
    {"EstimateOneDimensionEndsAtColumn58",
     [] {
       // The 17 blanks stand for the first four fields of the kernel record, 4 + 5 + 4 + 4
       // columns, so the counters and the values after them line up with that record.
       const real spr[] = {0.5f};
       const real mid[] = {-0.25f};
       return estimate_record(kCounters, 0.9f, spr, mid);
     },
     blanks(17) + " 400"
                  " 230"
                  "  19"
                  "  21"
                  " 170"
                  "  0.900"
                  "  0.500"
                  " -0.250"},
    {"Tally",
     [] {
       // The numbers 1 to 12 make the order of the twelve party counts visible; each takes 4
       // columns.
       const std::array<int, 12> party = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
       return tally_record(93, 7, 12, 250, 190, party);
     },
     "  93"
     "    7"
     "  12"
     " 250"
     " 190"
     "   1"
     "   2"
     "   3"
     "   4"
     "   5"
     "   6"
     "   7"
     "   8"
     "   9"
     "  10"
     "  11"
     "  12"},
    {"RollCallSummary",
     // r1 = 360000 / 400000, r2 = (90000 - 400000 + 360000) / 90000
     [] { return rollcall_summary(1200, 1100, 400000, 350000, 360000, 90000); },
     " NUMBER RCs & CLASSIFICATION"
     "     1200"
     "     1100"
     "   400000"
     "   350000"
     "   360000"
     "    90000"
     "\n" +
         blanks(30) +
         "  0.9000"
         "  0.5556"},
    {"RollCallSummaryZeroDenominators", [] { return rollcall_summary(5, 0, 0, 0, 0, 0); },
     " NUMBER RCs & CLASSIFICATION"
     "        5"
     "        0"
     "        0"
     "        0"
     "        0"
     "        0"
     "\n" +
         blanks(30) +
         "  0.0000"
         "  0.0000"},
    {"CoordinateOneDimensionEndsAtColumn22",
     [] {
       // The first field is 3 columns wide here, not 4 as in the kernel record, so the line ends
       // at 3 + 5 + 2 x 7 = 22.
       const real spr[] = {0.5f};
       const real mid[] = {-10.5f};
       return coordinate_record(93, 7, spr, mid);
     },
     " 93"
     "    7"
     "  0.500"
     "-10.500"},
    {"CoordinateTwoDimensions",
     [] {
       // A three-digit first number fills its field and leaves no blank before it. Spread and
       // midpoint alternate by dimension, as in the kernel record.
       const real spr[] = {0.5f, -0.25f};
       const real mid[] = {0.1f, 0.2f};
       return coordinate_record(108, 1234, spr, mid);
     },
     "108"
     " 1234"
     "  0.500"
     "  0.100"
     " -0.250"
     "  0.200"},
    {"PathHeaderDegree0UnderNdeg3",
     [] {
       // Every element starts as 9 and only row 1 is replaced. Degree 0 prints that row alone, so
       // a 9.000 in the record would mean a higher row was read. The 3 in columns 21-22 is the
       // ndeg argument, not the degree shown.
       Mat1<real> coef(5, 2, 9.0f);
       coef(1, 1) = 0.25f;
       coef(1, 2) = -0.5f;
       return path_header(4, 1234, 14852, 24, 3, "OHIO   ", 100, "SMITH      ", 0.75f, coef, 0, 2);
     },
     "  4"
     "    1234"
     " 14852"
     " 24"
     " 3"
     " "
     "OHIO   "
     " "
     " 100"
     " "
     "SMITH      "
     "  0.750"
     "  0.250"
     " -0.500"},
    {"PathHeaderPadsShortNames",
     [] { return path_header(12, 3000, 99999, 40, 1, "VA", 200, "LEE", 0.8f, numbered_coef(1), 1, 1); },
     " 12"
     "    3000"
     " 99999"
     " 40"
     " 1"
     " "
     "VA     "
     " "
     " 200"
     " "
     "LEE        "
     "  0.800"
     "  1.100"
     "  2.100"},
    {"PathHeaderDegree3CoefficientOrder",
     [] { return path_header(9, 500, 7, 1, 3, "ALABAMA", 100, "JONES      ", 0.5f, numbered_coef(2), 3, 2); },
     "  9"
     "     500"
     "     7"
     "  1"
     " 3"
     " "
     "ALABAMA"
     " "
     " 100"
     " "
     "JONES      "
     "  0.500"
     "  1.100"
     "  1.200"
     "  2.100"
     "  2.200"
     "  3.100"
     "  3.200"
     "  4.100"
     "  4.200"},
    {"StandardErrorsDegree0",
     [] {
       // Each value is the square root of a diagonal element, 0.04 giving 0.200. Degree 0 in two
       // dimensions has (0 + 1) x 2 = 2 coefficients, so the last two elements stay out. The 54
       // blanks are as wide as the fixed part of the path header, which puts the errors under
       // their coefficients.
       return path_se_line(diagonal({0.04f, 0.09f, 0.16f, 2.25f}), 0, 2, 1);
     },
     blanks(54) + "  0.200"
                  "  0.300"},
    {"StandardErrorsDegree1",
     [] {
       // Degree 1 has (1 + 1) x 2 = 4 coefficients, so the whole diagonal is printed.
       return path_se_line(diagonal({0.04f, 0.09f, 0.16f, 2.25f}), 1, 2, 1);
     },
     blanks(54) + "  0.200"
                  "  0.300"
                  "  0.400"
                  "  1.500"},
    {"CovarianceRowByRow",
     [] {
       // The 7 lies outside the 2 x 2 block of degree 0 in two dimensions and must not appear. The
       // two off-diagonal values differ, unlike in a true covariance matrix, so that row order can
       // be told from column order.
       Mat1<real> cov = diagonal({0.04f, 0.09f, 7.0f});
       cov(1, 2) = 0.011f;
       cov(2, 1) = 0.021f;
       return path_cov_line(cov, 0, 2);
     },
     blanks(54) + "  0.040"
                  "  0.011"
                  "  0.021"
                  "  0.090"},
    {"LegislatorSummary",
     [] {
       // The four sums must appear in array order, in 15 columns with three decimals each. Sums of
       // this size need double precision to keep their decimals.
       const std::array<ext, 4> sll = {-1234567.891, -1200000.5, -1199999.25, -1199998.0};
       return legislator_summary(1500, 900, 800, 700, 4000000, sll);
     },
     " UNIQUE LEGISLATORS"
     "  1500"
     "   900"
     "   800"
     "   700"
     "  4000000"
     "\n" +
         blanks(19) +
         "   -1234567.891"
         "   -1200000.500"
         "   -1199999.250"
         "   -1199998.000"},
    {"Totals", [] { return totals_line(4000000, -2400000.125, -1.5); },
     "  4000000"
     "   -2400000.125"
     "         -1.500"},
    {"StartTimeLine", [] { return start_time_line(23, 59, 0, 0); }, blanks(22) + "23.59.00.00."},
    {"EndTimeLineAfterMidnight", [] { return end_time_line(0, 1, 0, 0); },
     " ELAPSED TIME OF JOB  "
     "00.01.00.00."},
    {"TimeLinePadsEachField", [] { return start_time_line(7, 5, 3, 9); }, blanks(22) + "07.05.03.09."},
    {"RowRecord1d",
     [] {
       // The second coordinate, 0.5, is not printed in a one-dimensional record, while both
       // log-likelihoods are, in 12 columns with five decimals.
       return row_record_1d(row(93, 14852, "OHIO   ", "SMITH      ", {-0.375f, 0.5f}, {-123.45678f, -130.5f},
                                kNv, {0.735f, 0.728f}));
     },
     "  93"
     " 14852"
     " 24"
     " 7"
     " "
     "OHIO   "
     " "
     " 100"
     " "
     "SMITH      "
     " -0.375"
     "  -123.45678"
     "  -130.50000"
     "  400"
     "  410"
     "   30"
     "   35"
     "  0.735"
     "  0.728"},
    {"RowRecord1dNoVotesHasZeroMeans",
     [] {
       const std::array<int, 4> nv = {0, 0, 0, 0};
       // A mean over no votes must come out as 0, even with a log-likelihood of -3, instead of
       // dividing by the count. The one-letter names also check the padding to 7 and 11 columns.
       RowRecord r = row(93, 1, "X", "Y", {0.0f, 0.0f}, {0.0f, 0.0f}, nv, {gmp(-3.0f, 0), gmp(0.0f, 0)});
       r.state = 1;
       r.dist = 0;
       r.party = 0;
       return row_record_1d(r);
     },
     "  93"
     "     1"
     "  1"
     " 0"
     " "
     "X      "
     " "
     "   0"
     " "
     "Y          "
     "  0.000"
     "     0.00000"
     "     0.00000"
     "    0"
     "    0"
     "    0"
     "    0"
     "  0.000"
     "  0.000"},
    {"RowRecord2dPrintsDoublesUnrounded",
     [] {
       RowRecord r = row(93, 14852, "OHIO   ", "SMITH      ", {0.5f, -0.25f}, {-123.45678f, -130.5f}, kNv,
                         {0.735f, 0.728f});
       // The record prints e1 and e2 before s1sq and s2sq, the reverse of the order here. 0.2345 -
       // 1e-12 must print as 0.234; passing through single precision on the way would give 0.235.
       r.errors = RowErrors{.s1sq = kJustBelowTie, .s2sq = 0.01, .e1 = kJustBelowTie, .e2 = 0.1};
       return row_record_2d(r);
     },
     "  93"
     " 14852"
     " 24"
     " 7"
     " "
     "OHIO   "
     " "
     " 100"
     " "
     "SMITH      "
     "  0.500"
     " -0.250"
     "  0.234"
     "  0.100"
     "  0.234"
     "  0.010"
     "  -123.45678"
     "  -130.50000"
     "  400"
     "  410"
     "   30"
     "   35"
     "  0.735"
     "  0.728"},
};

// GoogleTest finds this overload by the argument's type and shows the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class RecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordTest, WritesEachFieldInItsColumns) {
  const RecordCase& c = GetParam();
  // Comparing whole strings also checks the length, so trailing blanks or an extra field fail as
  // well.
  EXPECT_EQ(c.make(), c.want);
}

INSTANTIATE_TEST_SUITE_P(Records, RecordTest, ::testing::ValuesIn(kRecords),
                         [](const ::testing::TestParamInfo<RecordCase>& param) {
                           // The case name replaces the running index, so one record can be picked
                           // with a test filter.
                           return std::string(param.param.name);
                         });

// The last column of the records whose length the file readers rely on.
TEST(RecordWidth, OneDimensionRecordsEndWhereTheirLastPairEnds) {
  // The values do not matter, because every field has a fixed width: 44 columns and one 7 + 7 pair
  // give 58 for the kernel record, 8 and one pair give 22 for the coordinate record.
  const real spr[] = {0.5f};
  const real mid[] = {0.5f};
  const Counts k{1, 1, 1, 1, 1};
  EXPECT_EQ(kernel_record(1, 1, 1, 1, k, 0.5f, spr, mid).size(), 58u);
  EXPECT_EQ(estimate_record(k, 0.5f, spr, mid).size(), 58u);
  EXPECT_EQ(coordinate_record(1, 1, spr, mid).size(), 22u);
}

TEST(RecordWidth, DegreeShownDecidesTheHeaderNotNdeg) {
  const Mat1<real> coef = numbered_coef(2);
  // For degree m the header has 54 fixed columns and 7 for each of its (m + 1) x 2 coefficients,
  // from 68 at m = 0 to 110 at m = 3, while ndeg stays 3 in columns 21-22.
  for (int m = 0; m <= 3; ++m) {
    const std::string h = path_header(9, 500, 7, 1, 3, "ALABAMA", 100, "JONES", 0.5f, coef, m, 2);
    EXPECT_EQ(h.size(), 54u + 7u * static_cast<std::size_t>((m + 1) * 2)) << "m = " << m;
    EXPECT_EQ(h.substr(20, 2), " 3") << "m = " << m;
  }
}

// Columns 1-54 of a two-dimensional row record are a legislator record that a
// later run reads back with the loader's layout.
TEST(RowRecord2d, FirstColumnsReadBackAsLegislatorRecord) {
  RowRecord r =
      row(107, 29143, "TEXAS  ", "O'NEILL    ", {-0.625f, 0.875f}, {-80.0f, -85.0f}, kNv, {0.8f, 0.79f});
  // Two-digit state and district numbers fill the columns they are read back from.
  r.state = 44;
  r.dist = 12;
  r.party = 200;
  r.errors = RowErrors{.s1sq = 0.0025, .s2sq = 0.0036, .e1 = 0.05, .e2 = 0.06};
  const std::string line = row_record_2d(r);
  codec::Decoder decoder;
  codec::LegislatorRecord read;
  // The cut at 54 matters: the identity takes 40 columns and the two coordinates 14, and the row
  // record goes on with e1 where the loader's layout expects an integer.
  decoder.read(std::string_view(line).substr(0, 54), Where{"row record", 1}, read);
  EXPECT_EQ(read.ident, (codec::LegislatorId{107, 29143, 44, 12, "TEXAS  ", 200, "O'NEILL    "}));
  // Both coordinates are exact in binary and in three decimals, so the round trip through text
  // loses nothing and they can be compared for equality.
  EXPECT_EQ(read.x[0], -0.625);
  EXPECT_EQ(read.x[1], 0.875);
  // The trailing I5 (columns 55-59) lies beyond the 54 columns: it reads 0.
  EXPECT_EQ(read.extra, 0);
}

TEST(StandardErrors, NegativeDiagonalGivesZeroAndAWarning) {
  std::array<ext, 2> se{};
  ::testing::internal::CaptureStderr();
  // The array needs room for (0 + 1) x 2 = 2 errors. The 77 is used only to name the legislator in
  // the warning, where the diagonal element is counted from 1.
  const std::vector<std::string> warnings = cov_std_errors(diagonal({0.04f, -0.01f}), 0, 2, 77, se);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // returned, not written
  // The expected value starts from the single-precision 0.04f. The root of the double 0.04 differs
  // from it by more than this comparison allows.
  EXPECT_DOUBLE_EQ(se[0], std::sqrt(static_cast<ext>(0.04f)));
  EXPECT_EQ(se[1], 0.0);
  EXPECT_EQ(warnings, (std::vector<std::string>{"legislator 77: covariance diagonal element 2 is negative "
                                                "(-0.01); standard error written as 0"}));

  ::testing::internal::CaptureStderr();
  // path_se_line returns only the line, so standard error is captured to keep a warning out of the
  // test's output. The bad element prints as 0.000 and not as NaN, and its neighbour is
  // unaffected.
  const std::string line = path_se_line(diagonal({0.04f, -0.01f}), 0, 2, 77);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(line, blanks(54) +
                      "  0.200"
                      "  0.000");
}

// Zero is the boundary: it is not negative, so it gives an error of 0 without a warning.
TEST(StandardErrors, NonNegativeDiagonalIsQuiet) {
  std::array<ext, 2> se{};
  EXPECT_TRUE(cov_std_errors(diagonal({0.0f, 4.0f}), 0, 2, 1, se).empty());
  EXPECT_EQ(se[0], 0.0);
  EXPECT_EQ(se[1], 2.0);
}

// r1 is ncor2 / ncast, and r2 is (nmin - (ncast - ncor2)) / nmin. For 100 cast, 60 correct and 50
// in the minority that is 0.6 and (50 - 40) / 50 = 0.2. Each ratio is 0 when its own denominator
// is 0, whatever the other one gives.
struct RatioCase {
  long long ncast, ncor2, nmin;
  ext r1, r2;
};

TEST(RcRatios, ShareAndReductionWithZeroDenominators) {
  const RatioCase cases[] = {
      {400000, 360000, 90000, 0.9, 50000.0 / 90000.0},
      {0, 0, 0, 0, 0},
      {10, 10, 0, 1, 0},        // no minority votes: r2 has no denominator
      {0, 0, 5, 0, 1},          // no cast votes: r1 has no denominator
      {100, 60, 50, 0.6, 0.2},  // more errors than minority votes: r2 below the share
  };
  for (const RatioCase& c : cases) {
    const RcRatios r = rc_ratios(c.ncast, c.ncor2, c.nmin);
    EXPECT_DOUBLE_EQ(r.r1, c.r1) << c.ncast << " " << c.ncor2 << " " << c.nmin;
    EXPECT_DOUBLE_EQ(r.r2, c.r2) << c.ncast << " " << c.ncor2 << " " << c.nmin;
  }
}

// Expected percent for the counts in cut_of's order: 100 (ca + cb) / (ca + wa + wb + cb), so 3, 1,
// 2, 4 gives 70. With no votes it is 0.
struct PercentCase {
  int ca, wa, wb, cb;
  ext percent;
};

TEST(StartPercent, CorrectAboveAndBelowOverAllFour) {
  const PercentCase cases[] = {
      {0, 0, 0, 0, 0},
      {1, 0, 0, 1, 100},
      {3, 1, 2, 4, 70},
      {0, 5, 5, 0, 0},
  };
  // The cut point is 0 throughout, as only the four counts enter the percentage.
  for (const PercentCase& c : cases)
    EXPECT_DOUBLE_EQ(start_percent(cut_of(0.0f, c.ca, c.wa, c.wb, c.cb)), c.percent)
        << c.ca << " " << c.wa << " " << c.wb << " " << c.cb;
}

}  // namespace
}  // namespace kestal
