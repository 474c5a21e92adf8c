// The chambers of a two-chamber import: their names, the chambers a row
// voted in, and the members who tie the two chambers to one scale.
#include "import/import.hpp"

namespace kestal::import {

std::string chamber_names(unsigned bits) {
  std::string s;
  for (const auto& [bit, name] :
       {std::pair{kHouse, "House"}, std::pair{kSenate, "Senate"}, std::pair{kPresident, "President"}}) {
    if ((bits & bit) == 0) continue;
    if (!s.empty()) s += ';';
    s += name;
  }
  return s;
}

unsigned Congress::voted_chambers(std::size_t k) const {
  unsigned bits = 0;
  for (std::size_t jj = 0; jj < rc_chamber.size(); ++jj) {
    const char d = digit(k, jj);
    if (d >= '1' && d <= '6') bits |= rc_chamber[jj];
  }
  return bits;
}

std::vector<int> bridging_ids(const Legislature& leg) {
  std::map<int, unsigned> voted;
  for (const Congress& g : leg.congresses)
    for (std::size_t k = 0; k < g.members.size(); ++k) voted[g.members[k].id] |= g.voted_chambers(k);
  std::vector<int> ids;
  for (const auto& [id, bits] : voted)
    if ((bits & (kHouse | kSenate)) == (kHouse | kSenate)) ids.push_back(id);
  return ids;
}

}  // namespace kestal::import
