#include "parties/tally_parties.hpp"

namespace kestal {

namespace {

// By range of congresses; last 0: up to the last congress estimated.
struct TallyPeriod {
  int first, last;
  int party1, party2;
};
constexpr TallyPeriod kTallyPeriods[] = {
    {1, 3, 4000, 5000},  {4, 17, 200, 1},   {18, 18, 0, 0}, {19, 20, 555, 22},
    {21, 24, 555, 1275}, {25, 30, 100, 29}, {31, 34, 0, 0}, {35, 0, 100, 200},
};

}  // namespace

TallyParties tally_parties(int congress, int nlast) {
  for (const TallyPeriod& t : kTallyPeriods) {
    const int last = t.last == 0 ? nlast : t.last;
    if (congress >= t.first && congress <= last) return {t.party1, t.party2};
  }
  return {};
}

}  // namespace kestal
