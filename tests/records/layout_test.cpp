// Layout parsing: repeat counts, groups, literals, and the malformed layouts
// that must stop at once rather than misread a file.
#include <gtest/gtest.h>

#include <string>

#include "records/records.hpp"

namespace kestal {
namespace {

// Compact description of a parsed layout: one token per item.
std::string describe(const Layout& l) {
  // A single blank separates tokens and none comes first, so an expected string can be compared
  // whole.
  std::string s;
  for (const LayoutItem& it : l.items()) {
    if (!s.empty()) s += ' ';
    switch (it.kind) {
      case LayoutItem::kInt:
        s += 'I';
        s += std::to_string(it.width);
        // The minimum digit count is shown when it is not zero, so I5 and I2.2 give different
        // tokens.
        if (it.digits) {
          s += '.';
          s += std::to_string(it.digits);
        }
        break;
      case LayoutItem::kReal:
        // Unlike the integer token, a real one keeps its digits even when they are zero, as in
        // F7.0.
        s += 'F';
        s += std::to_string(it.width);
        s += '.';
        s += std::to_string(it.digits);
        break;
      case LayoutItem::kChar:
        s += 'A';
        s += std::to_string(it.width);
        break;
      case LayoutItem::kSkip:
        s += std::to_string(it.width);
        s += 'X';
        break;
      case LayoutItem::kText:
        // The brackets make blanks at the ends of a text visible, and show that a doubled quote
        // has become one: ' IT''S' gives [ IT'S].
        s += '[';
        s += it.text;
        s += ']';
        break;
      case LayoutItem::kSlash:
        s += '/';
        break;
    }
  }
  return s;
}

// The value count covers just the items that take a value. "(I2/I3,2/F4.1)" gives six items but
// three values, since the slashes take none.
struct ParseCase {
  const char* layout;
  const char* items;
  int values;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.layout; }

class LayoutParse : public ::testing::TestWithParam<ParseCase> {};

// The text kept by the layout must equal the input exactly, outer parentheses and inner blanks
// included, although parsing ignores those blanks.
TEST_P(LayoutParse, ExpandsToItems) {
  const Layout l(GetParam().layout);
  EXPECT_EQ(describe(l), GetParam().items);
  EXPECT_EQ(l.value_count(), GetParam().values);
  EXPECT_EQ(l.spec(), GetParam().layout);
}

// Groups expand from the inside out: in 2(I1,2(F3.1)) the inner group gives two F3.1, and the
// outer one repeats I1 and that pair, for six values. The outer parentheses may be absent, as in
// 10I5.
INSTANTIATE_TEST_SUITE_P(
    Records, LayoutParse,
    ::testing::Values(ParseCase{"10I5", "I5 I5 I5 I5 I5 I5 I5 I5 I5 I5", 10},
                      ParseCase{"(I3,I5,4F7.3)", "I3 I5 F7.3 F7.3 F7.3 F7.3", 6},
                      ParseCase{"(22X,4(I2.2,'.'))", "22X I2.2 [.] I2.2 [.] I2.2 [.] I2.2 [.]", 4},
                      ParseCase{"(I4,I6,I3,I2,1X,7A1,1X,I4)", "I4 I6 I3 I2 1X A1 A1 A1 A1 A1 A1 A1 1X I4",
                                12},
                      ParseCase{"(' NUMBER RCs & CLASSIFICATION',2I9,/,30X,2F8.4)",
                                "[ NUMBER RCs & CLASSIFICATION] I9 I9 / 30X F8.4 F8.4", 4},
                      ParseCase{"(' IT''S',I2)", "[ IT'S] I2", 1},
                      ParseCase{"(2(I1,2(F3.1)))", "I1 F3.1 F3.1 I1 F3.1 F3.1", 6},
                      ParseCase{"( I5 , X , A64 )", "I5 1X A64", 2},
                      ParseCase{"(I2/I3,2/F4.1)", "I2 / I3 / / F4.1", 3}, ParseCase{"('A')", "[A]", 0}));

TEST(Layout, LongVoteLayoutExpands) {
  const Layout l("(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,3600I1)");
  EXPECT_EQ(l.value_count(), 4 + 7 + 1 + 11 + 3600);
  EXPECT_EQ(l.items().back().kind, LayoutItem::kInt);
  EXPECT_EQ(l.items().back().width, 1);
}

class LayoutMalformed : public ::testing::TestWithParam<const char*> {};

// EXPECT_DEATH runs the statement in a child process, so the abort does not end the test program.
TEST_P(LayoutMalformed, Aborts) { EXPECT_DEATH(Layout{GetParam()}, "malformed layout"); }

INSTANTIATE_TEST_SUITE_P(Records, LayoutMalformed,
                         ::testing::Values("(I)", "(F7)", "(F7.)", "(F3.3)", "(I5,,I5)", "(I5", "(I5))",
                                           "('abc)", "(Q5)", "(0I5)", "(I5 I5)", "(,I5)", "(I5,)", "(I0)",
                                           "(I2.3)"));

}  // namespace
}  // namespace kestal
