// The parties and the region the roll-call tally file counts apart: the two
// main parties of each period, by congress, and the states of region 1.
#pragma once

namespace kestal {

// The two party codes (in the codes of the legislator files) that the tally
// of a roll call of congress `congress` counts separately; 0 matches nobody.
// From the 35th congress on they are 100 and 200, up to `nlast` (the last
// congress estimated); beyond it, and outside every period, none.
struct TallyParties {
  int party1 = 0, party2 = 0;
};
TallyParties tally_parties(int congress, int nlast);

// Region 1 of the tallies: state codes 40-49, 51, 53 and 54 (inline: the
// tallies ask it of every vote).
inline bool tally_region1(int state) {
  return (state >= 40 && state <= 49) || state == 51 || state == 53 || state == 54;
}

}  // namespace kestal
