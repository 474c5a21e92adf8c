// read_record: the field rules of the input files, and the stop on a
// malformed field with the file, line, columns and text found.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/records.hpp"

namespace kestal {
namespace {

const Where kWhere{"LEGIS.DAT", 17};

std::vector<ReadField> read(const char* layout, std::string_view line, int max_fields = -1) {
  std::vector<ReadField> out;
  read_record(Layout(layout), line, kWhere, out, max_fields);
  return out;
}

struct RealCase {
  const char* layout;
  const char* line;
  const char* expect;  // decimal text of the expected value, converted by strtof
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.layout << " \"" << c.line << '"'; }

class ReadReal : public ::testing::TestWithParam<RealCase> {};

TEST_P(ReadReal, ReadsNearestSingle) {
  const RealCase& c = GetParam();
  const std::vector<ReadField> f = read(c.layout, c.line);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].kind, LayoutItem::kReal);
  EXPECT_EQ(f[0].r, std::strtof(c.expect, nullptr)) << '"' << c.line << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Records, ReadReal,
    ::testing::Values(
        RealCase{"(F8.4)", "   12500", "1.25"},  // implicit point: last 4 digits are the fraction
        RealCase{"(F8.4)", "  1.25  ", "1.25"},  // explicit point overrides d
        RealCase{"(F7.3)", "  1.5E2", "150"},
        RealCase{"(F7.3)", "   15E1", "0.15"},  // implicit point also under an exponent
        RealCase{"(F7.3)", "  1.5D2", "150"}, RealCase{"(F7.3)", "  1.5+2", "150"},  // bare-sign exponent
        RealCase{"(F7.3)", "  1.5-3", "0.0015"}, RealCase{"(F7.3)", " 1.5e-3", "0.0015"},
        RealCase{"(F7.3)", " 1 2 ", "0.012"},  // inner blanks ignored; short line padded
        RealCase{"(F7.3)", "", "0"},           // all blank
        RealCase{"(F7.3)", "   -.5 ", "-0.5"}, RealCase{"(F7.3)", "  +2.  ", "2"},
        RealCase{"(F7.3)", " -1234 ", "-1.234"},
        RealCase{"(F7.3)", "  0.1\r", "0.1"},  // CR of a CRLF line is not part of the field
        RealCase{"(F7.0)", "     12", "12"}, RealCase{"(10X,F7.3)", "xxxxxxxxxx -9.999", "-9.999"},
        RealCase{"(F7.3)", "  1E-60", "0"},  // underflow reads as zero
        // Rounded once to single: through double this text would give 1.0
        // (a tie rounded to even); directly it is the float above 1.
        RealCase{"(F20.16)", "  1.0000000596046448", "1.00000011920928955078125"}));

struct IntCase {
  const char* layout;
  const char* line;
  std::vector<int> expect;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << c.layout << " \"" << c.line << '"'; }

class ReadInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(ReadInt, ReadsFields) {
  const IntCase& c = GetParam();
  const std::vector<ReadField> f = read(c.layout, c.line);
  ASSERT_EQ(f.size(), c.expect.size());
  for (std::size_t k = 0; k < f.size(); ++k) {
    EXPECT_EQ(f[k].kind, LayoutItem::kInt);
    EXPECT_EQ(f[k].i, c.expect[k]) << "field " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Records, ReadInt,
                         ::testing::Values(IntCase{"(I5)", "   42", {42}}, IntCase{"(I5)", "  -42", {-42}},
                                           IntCase{"(I5)", " +4 2", {42}}, IntCase{"(I5)", "- 7  ", {-7}},
                                           IntCase{"(I5)", "", {0}}, IntCase{"(2I5)", "    3", {3, 0}},
                                           IntCase{"(3I1)", "1 9", {1, 0, 9}},
                                           IntCase{"(I4,1X,I2)", "  12x 7", {12, 7}},
                                           IntCase{"(I11)", "-2147483648", {-2147483648}},
                                           IntCase{"(I10)", "2147483647", {2147483647}},
                                           IntCase{"(2I3)", "  1  2\r", {1, 2}}));

TEST(ReadRecord, LegislatorRecordColumnsAndCharacters) {
  // A legislator record: characters come back exactly, blanks included, and
  // each field knows its first column.
  const std::string line = "  99 10718 41 3 ALABAMA  100 SMITH       0.512 -0.033  240";
  const std::vector<ReadField> f = read("(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,2F7.3,I5)", line);
  ASSERT_EQ(f.size(), 4u + 7 + 1 + 11 + 3);
  EXPECT_EQ(f[0].i, 99);
  EXPECT_EQ(f[1].i, 10718);
  EXPECT_EQ(f[2].i, 41);
  EXPECT_EQ(f[3].i, 3);
  std::string st, name;
  for (int k = 4; k < 11; ++k) st += f[k].a;
  for (int k = 12; k < 23; ++k) name += f[k].a;
  EXPECT_EQ(st, "ALABAMA");
  EXPECT_EQ(f[11].i, 100);
  EXPECT_EQ(name, "SMITH      ");
  EXPECT_EQ(f[23].r, 0.512f);
  EXPECT_EQ(f[24].r, -0.033f);
  EXPECT_EQ(f[25].i, 240);
  EXPECT_EQ(f[4].col, 17);
  EXPECT_EQ(f[23].col, 41);
  EXPECT_EQ(f[23].width, 7);
}

TEST(ReadRecord, CharacterFieldsPadAndPassBytesThrough) {
  // UTF-8 bytes are taken as they are; the CR of a CRLF line never enters a
  // field; a short line pads character fields with blanks.
  const std::vector<ReadField> f = read("(I2,3A1,A4)", "12\xC3\xA9x\r");
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[1].a, "\xC3");
  EXPECT_EQ(f[2].a, "\xA9");
  EXPECT_EQ(f[3].a, "x");
  EXPECT_EQ(f[4].a, "    ");
}

TEST(ReadRecord, MaxFieldsStopsBeforeLaterFields) {
  // Only the first fields are read: a bad column beyond them is never seen.
  std::string line = "  97 1234 " + std::string(5, '1') + "x";
  const std::vector<ReadField> f = read("(I4,I5,1X,600I1)", line, 2 + 5);
  ASSERT_EQ(f.size(), 7u);
  EXPECT_EQ(f[1].i, 1234);
  EXPECT_EQ(f[6].i, 1);
  EXPECT_EQ(f[6].col, 15);
}

TEST(ReadRecord, ReusesOutputAcrossRecords) {
  // A longer record and then a shorter one under the same layout: every
  // field is overwritten, none is left from the previous record.
  const Layout l("(I1,A2,F4.1)");
  std::vector<ReadField> out;
  read_record(l, "7ab 2.5", kWhere, out);
  read_record(l, "3", kWhere, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].i, 3);
  EXPECT_EQ(out[1].a, "  ");
  EXPECT_EQ(out[2].r, 0.0f);
}

TEST(ReadRecord, FullVoteRecord) {
  const Layout l("(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,3600I1)");
  std::string line = "  97 10718 41 3 ALABAMA  100 SMITH      ";
  for (int k = 0; k < 3600; ++k) line += static_cast<char>('0' + k % 10);
  std::vector<ReadField> out;
  read_record(l, line, kWhere, out);
  ASSERT_EQ(out.size(), 3623u);
  EXPECT_EQ(out[23].i, 0);
  EXPECT_EQ(out[23 + 3599].i, 9);
  EXPECT_EQ(out[23 + 3599].col, 41 + 3599);
}

struct BadCase {
  const char* layout;
  std::string line;
  const char* message;  // text the stop's message contains
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.layout << " \"" << c.line << '"'; }

class ReadMalformed : public ::testing::TestWithParam<BadCase> {};

TEST_P(ReadMalformed, StopsNamingWhere) {
  const BadCase& c = GetParam();
  const Layout l(c.layout);
  std::vector<ReadField> out;
  try {
    read_record(l, c.line, kWhere, out);
    ADD_FAILURE() << "no stop";
  } catch (const Stop& s) {
    EXPECT_EQ(s.status(), 2);
    EXPECT_NE(s.message.find(c.message), std::string::npos) << s.message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, ReadMalformed,
    ::testing::Values(BadCase{"(40X,F7.3)", std::string(40, ' ') + "  1.x  ",
                              "LEGIS.DAT, line 17, columns 41-47: malformed real field \"  1.x  \""},
                      BadCase{"(I5)", "  +  ", "columns 1-5: malformed integer field \"  +  \""},
                      BadCase{"(I5)", "+", "columns 1-5: malformed integer field \"+    \""},  // shown padded
                      BadCase{"(I5)", "  1a ", "malformed integer field \"  1a \""},
                      BadCase{"(I5)", " 1.0 ", "malformed integer field"},
                      BadCase{"(I11)", " 2147483648",
                              "columns 1-11: integer field out of range \" 2147483648\""},
                      BadCase{"(I11)", "-2147483649", "integer field out of range"},
                      BadCase{"(F7.3)", "  -    ", "malformed real field \"  -    \""},
                      BadCase{"(F7.3)", "1.5E   ", "malformed real field"},
                      BadCase{"(F7.3)", "1.2.3  ", "malformed real field"},
                      BadCase{"(F7.3)", "  1.5E+", "malformed real field"},
                      BadCase{"(F7.3)", "   .   ", "malformed real field"},
                      BadCase{"(F7.3)", " 1.0\t  ", "malformed real field"},
                      BadCase{"(F7.3)", "  1E99 ", "real field out of range \"  1E99 \""},
                      BadCase{"(I4,5I1)", "  97 1x", "line 17, column 7: malformed integer field \"x\""},
                      // A NUL byte is a byte of the field like any other, never its end.
                      BadCase{"(F7.3)",
                              std::string("-0.4\0"
                                          "45",
                                          7),
                              "columns 1-7: malformed real field \"-0.4\\x0045\""},
                      BadCase{"(F7.3)", std::string("  \0    ", 7), "malformed real field \"  \\x00    \""},
                      BadCase{"(F7.3)",
                              std::string("1.5E\0"
                                          "1 ",
                                          7),
                              "malformed real field"},
                      BadCase{"(I5)",
                              std::string("  1\0"
                                          "2",
                                          5),
                              "malformed integer field \"  1\\x002\""}));

}  // namespace
}  // namespace kestal
