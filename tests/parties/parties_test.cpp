/*
 * Looks up a table of party codes two ways: a known code gives the same name from both calls,
 * while 0, 999 and -3 give an empty name and a label built from the number.
 */
#include "parties/parties.hpp"

#include <gtest/gtest.h>

namespace kestal {
namespace {

TEST(Parties, NamesOfPublicCodesAndLabelsOfOthers) {
  struct Case {
    int code;
    const char* name;   // party_name_of
    const char* label;  // party_label
  };
  const Case cases[] = {
      {100, "Democrat", "Democrat"},
      {200, "Republican", "Republican"},
      {328, "Independent", "Independent"},
      {1, "Federalist", "Federalist"},
      {5000, "Pro-Administration", "Pro-Administration"},
      {0, "", "party 0"},
      {999, "", "party 999"},
      {-3, "", "party -3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(party_name_of(c.code), c.name) << c.code;
    EXPECT_EQ(party_label(c.code), c.label) << c.code;
  }
}

}  // namespace
}  // namespace kestal
