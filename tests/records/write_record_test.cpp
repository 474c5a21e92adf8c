// write_record: the output field rules, the line-end rule, multi-line
// records, and round trips through read_record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "records/records.hpp"
#include "simulate/simulate.hpp"

namespace kestal {
namespace {

// The type of each literal decides what kind of value is passed: 1LL is an integer, 0.5 a real, a
// string_view text. The expected text has a newline between the lines of a record but none at its
// end.
struct WriteCase {
  const char* layout;
  std::vector<OutValue> values;
  std::string expect;
};

// GoogleTest uses this to print the case when it fails. The expected text is included because many
// cases share the same layout.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.layout << " -> \"" << c.expect << '"'; }

class WriteRecord : public ::testing::TestWithParam<WriteCase> {};

// The whole text is compared, so a blank too many at the end of a line fails just as a wrong digit
// does.
TEST_P(WriteRecord, Formats) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(write_record(Layout(c.layout), c.values), c.expect);
}

// Neither value has decimal digits to print, so a real field given one is filled with asterisks
// over its full width.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Fw.d: rounding, signs, the leading zero and overflow.
INSTANTIATE_TEST_SUITE_P(
    Reals, WriteRecord,
    ::testing::Values(WriteCase{"(F7.3)", {1.5625}, "  1.562"},   // exact tie, to even
                      WriteCase{"(F5.2)", {2.675}, " 2.67"},      // decimal tie, binary value just below it
                      WriteCase{"(F4.2)", {0.125}, "0.12"},       // exact tie down to even
                      WriteCase{"(F4.2)", {0.375}, "0.38"},       // exact tie up to even
                      WriteCase{"(F7.3)", {-0.0001}, "  0.000"},  // rounds to zero: no minus sign
                      WriteCase{"(F7.3)", {-0.0}, "  0.000"}, WriteCase{"(F7.3)", {0.5}, "  0.500"},
                      WriteCase{"(F7.3)", {-0.5}, " -0.500"},
                      WriteCase{"(F4.3)", {0.5}, ".500"},  // leading zero dropped only to fit
                      WriteCase{"(F5.3)", {-0.5}, "-.500"}, WriteCase{"(F4.3)", {-0.5}, "****"},
                      WriteCase{"(F5.3)", {0.5}, "0.500"}, WriteCase{"(F7.3)", {-10.5}, "-10.500"},
                      WriteCase{"(F7.3)", {999.9994}, "999.999"},
                      WriteCase{"(F7.3)", {999.9996}, "*******"},  // rounds to 1000.000: eight columns
                      WriteCase{"(F7.3)", {1000.0}, "*******"}, WriteCase{"(F7.3)", {-99.9994}, "-99.999"},
                      WriteCase{"(F7.3)", {-100.0}, "*******"}, WriteCase{"(F7.3)", {kNaN}, "*******"},
                      WriteCase{"(F7.3)", {-kInf}, "*******"}, WriteCase{"(F7.3)", {1e305}, "*******"},
                      WriteCase{"(F7.3)", {static_cast<double>(0.1f)}, "  0.100"},  // float widened exactly
                      WriteCase{"(F15.3)", {-12345.6785}, "     -12345.678"},
                      WriteCase{"(F5.0)", {2.5}, "   2."},      // Fw.0 keeps its point
                      WriteCase{"(F7.3)", {2LL}, "  2.000"}));  // an integer value in a real field

// In Iw.m the m digits are filled with zeros and the sign comes on top, so -7 under I4.3 is
// "-007". A number that needs more columns than the field has becomes asterisks: -100 needs four,
// I3 has three. With three values under 10I5 the line ends after the third field, at column 15.
INSTANTIATE_TEST_SUITE_P(
    Integers, WriteRecord,
    ::testing::Values(WriteCase{"(I2.2)", {7LL}, "07"}, WriteCase{"(I2.2)", {0LL}, "00"},
                      WriteCase{"(I4.3)", {-7LL}, "-007"}, WriteCase{"(I3)", {-99LL}, "-99"},
                      WriteCase{"(I3)", {-100LL}, "***"}, WriteCase{"(I3)", {1000LL}, "***"},
                      WriteCase{"(I6)", {0LL}, "     0"}, WriteCase{"(I11)", {-2147483648LL}, "-2147483648"},
                      WriteCase{"(10I5)", {1LL, 2LL, -3LL}, "    1    2   -3"}));

// Where a line ends, literals, skips, slashes and characters.
INSTANTIATE_TEST_SUITE_P(
    Lines, WriteRecord,
    ::testing::Values(
        WriteCase{"(22X,4(I2.2,'.'))", {9LL, 5LL, 3LL, 7LL}, std::string(22, ' ') + "09.05.03.07."},
        WriteCase{"(' ELAPSED TIME OF JOB  ',4(I2.2,'.'))",
                  {23LL, 59LL, 0LL, 12LL},
                  " ELAPSED TIME OF JOB  23.59.00.12."},
        WriteCase{"(' MAJOR ERROR',I6)", {12LL}, " MAJOR ERROR    12"},
        WriteCase{"(' MAJOR ERROR',I6)", {}, " MAJOR ERROR"},  // leading text written without values
        WriteCase{"(I5,3X)", {1LL}, "    1"},                  // trailing blanks not written
        WriteCase{"(I5,3X,I2)", {1LL, 2LL}, "    1    2"},
        WriteCase{"(I2,1X,'A',I2)", {1LL}, " 1"},  // text not directly after: dropped
        WriteCase{"(I2,'A',1X,'B',I2)", {1LL}, " 1A"},
        WriteCase{"(10X,10F10.6)", {1.0, 0.5}, std::string(10, ' ') + "  1.000000  0.500000"},
        WriteCase{"(54X,40F7.3)", {0.25}, std::string(54, ' ') + "  0.250"},
        WriteCase{"(' LOG-L',2I10,10F8.5)", {1LL, 2LL, -0.5}, " LOG-L         1         2-0.50000"},
        WriteCase{"(' NUMBER RCs & CLASSIFICATION',6I9,/,30X,2F8.4)",
                  {1LL, 2LL, 3LL, 4LL, 5LL, 6LL, 0.5, 1.0},
                  " NUMBER RCs & CLASSIFICATION        1        2        3        4        5        6\n" +
                      std::string(30, ' ') + "  0.5000  1.0000"},
        WriteCase{"(' NUMBER RCs & CLASSIFICATION',6I9,/,30X,2F8.4)",
                  {1LL, 2LL, 3LL, 4LL, 5LL, 6LL},  // values end on the first line: no second line
                  " NUMBER RCs & CLASSIFICATION        1        2        3        4        5        6"},
        WriteCase{"(' UNIQUE LEGISLATORS',4I6,I9,/,19X,4F15.3)",
                  {10LL, 9LL, 8LL, 7LL, 123456LL, -1.0, -2.0, -3.0, -4.0},
                  " UNIQUE LEGISLATORS    10     9     8     7   123456\n" + std::string(19, ' ') +
                      "         -1.000         -2.000         -3.000         -4.000"},
        WriteCase{"(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,F7.3)",
                  {99LL, 10718LL, 41LL, 3LL, std::string_view("ALABAMA"), 100LL,
                   std::string_view("SMITH      "), 0.512},
                  "  99 10718 41 3 ALABAMA  100 SMITH        0.512"},
        WriteCase{"(I2,3A1)", {1LL, std::string_view("\xC3\xA9")}, " 1\xC3\xA9"},  // bytes as given
        WriteCase{"(A5)", {std::string_view("AB")}, "   AB"},
        WriteCase{"(A2)", {std::string_view("ABCD")}, "AB"}));

// These mistakes abort instead of throwing, so each call needs a death test that matches its
// message. The mismatch matters in one direction for numbers: an integer in a real field is
// accepted and written as 2.000, but 1.5 in an integer field is not.
TEST(WriteRecordMisuse, AbortsOnProgrammingErrors) {
  EXPECT_DEATH(write_record(Layout("(I5)"), {1LL, 2LL}), "more values than fields");
  EXPECT_DEATH(write_record(Layout("(I5)"), {1.5}), "integer field given a non-integer value");
  EXPECT_DEATH(write_record(Layout("(F7.3)"), {std::string_view("x")}), "real field given a string");
  // One string fills a run of neighbouring A1 fields, a byte to each, so three bytes do not fit
  // 2A1. This differs from a single wide field, where A2 given "ABCD" keeps "AB".
  EXPECT_DEATH(write_record(Layout("(2A1,I2)"), {std::string_view("abc")}),
               "string longer than its run of A1 fields");
  EXPECT_DEATH(write_record(Layout("(A1,I2)"), {2LL}), "character field given a number");
}

// The roll-call coordinate record: what one run writes, the next reads, and
// writing that again gives the same text.
TEST(RoundTrip, CoordinateRecord) {
  // The fields take 3 + 5 + 4 * 7 = 36 columns, the length checked for each record below.
  const Layout l("(I3,I5,4F7.3)");
  // The seed is fixed so that a failing record can be produced again.
  sim::Rng rng(20240611);
  // The range must fit F7.3 for each draw, since a field of asterisks could not be read back. Both
  // ends, -9.900 and 99.900, take six of the seven columns.
  const auto u = [&rng] { return static_cast<float>(rng.uniform(-9.9, 99.9)); };
  std::vector<ReadField> out;
  for (int n = 0; n < 2000; ++n) {
    // Values in a braced list are evaluated from left to right, so the order of the four draws is
    // fixed.
    const float v[4] = {u(), u(), u(), u()};
    // The first number runs from 1 to 108 and the second up to 1999, which fit I3 and I5. Widening
    // a float to double is exact, so the text is rounded from the float's own value.
    const std::string text = write_record(l, {static_cast<long long>(n % 108 + 1), static_cast<long long>(n),
                                              double{v[0]}, double{v[1]}, double{v[2]}, double{v[3]}});
    ASSERT_EQ(text.size(), 36u);
    // The line number n + 1 names the record in the message if a field cannot be read.
    read_record(l, text, Where{"coords", n + 1}, out);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0].i, n % 108 + 1);
    EXPECT_EQ(out[1].i, n);
    // Writing three decimals moves a value by at most 0.0005. The extra 1e-5 covers the rounding
    // to float on reading, where neighbouring floats near 99.9 lie about 0.0000076 apart.
    for (int d = 0; d < 4; ++d) EXPECT_NEAR(out[2 + d].r, v[d], 0.0005f + 1e-5f);
    // The second text must match exactly although the value has changed. The float read back is
    // within about 0.000004 of the printed decimal, and it would take a shift of 0.0005 to reach
    // another third decimal.
    const std::string again =
        write_record(l, {static_cast<long long>(out[0].i), static_cast<long long>(out[1].i), double{out[2].r},
                         double{out[3].r}, double{out[4].r}, double{out[5].r}});
    EXPECT_EQ(again, text);
  }
}

// Four values fill 3 + 5 + 7 + 7 = 22 columns. The two F7.3 fields left without a value add
// nothing, not even blanks.
TEST(RoundTrip, OneDimensionalCoordinateRecordEndsAtColumn22) {
  const Layout l("(I3,I5,4F7.3)");
  const std::string text = write_record(l, {1LL, 12LL, 0.25, -0.75});
  EXPECT_EQ(text, "  1   12  0.250 -0.750");
}

}  // namespace
}  // namespace kestal
