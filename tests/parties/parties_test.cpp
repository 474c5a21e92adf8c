/*
 * Runs fixed tables of cases through the party lookups: the name and label of a party code, the
 * two parties tallied in a congress, and the states of region one. No state passes from one test
 * to the next.
 */
#include "parties/parties.hpp"
#include "parties/tally_parties.hpp"

#include <gtest/gtest.h>

namespace kestal {
namespace {

TEST(Parties, NamesOfPublicCodesAndLabelsOfOthers) {
  struct Case {
    int code;
    const char* name;   // party_name_of
    const char* label;  // party_label
  };
  // An unknown code has an empty name but a label that can still be printed: 999 gives "" and
  // "party 999".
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

// The tally's two parties at the ends of each period, and past the last
// congress estimated (the open-ended period stops there).
TEST(TallyParties, PairsAtThePeriodsEndsAndUpToTheLastCongress) {
  struct Case {
    int congress, nlast, party1, party2;
  };
  // The second number cuts only the open-ended period from 35 on: 35 of 34 gives 0 and 0, but 25
  // of 20 still gives 100 and 29.
  const Case cases[] = {
      {1, 110, 4000, 5000}, {3, 110, 4000, 5000}, {4, 110, 200, 1},     {17, 110, 200, 1},
      {18, 110, 0, 0},      {19, 110, 555, 22},   {20, 110, 555, 22},   {21, 110, 555, 1275},
      {24, 110, 555, 1275}, {25, 110, 100, 29},   {30, 110, 100, 29},   {31, 110, 0, 0},
      {34, 110, 0, 0},      {35, 110, 100, 200},  {110, 110, 100, 200}, {111, 110, 0, 0},
      {35, 34, 0, 0},       {25, 20, 100, 29},    {0, 110, 0, 0},
  };
  for (const Case& c : cases) {
    const TallyParties t = tally_parties(c.congress, c.nlast);
    EXPECT_EQ(t.party1, c.party1) << c.congress << " of " << c.nlast;
    EXPECT_EQ(t.party2, c.party2) << c.congress << " of " << c.nlast;
  }
}

TEST(TallyParties, RegionOneStates) {
  const int in[] = {40, 41, 45, 49, 51, 53, 54};
  // 50 and 52 lie between accepted codes, so a plain range from 40 to 54 would fail here.
  const int out[] = {0, 1, 39, 50, 52, 55, 82, 99};
  for (int state : in) EXPECT_TRUE(tally_region1(state)) << state;
  for (int state : out) EXPECT_FALSE(tally_region1(state)) << state;
}

}  // namespace
}  // namespace kestal
