// The choice among the cuts of one sweep without sorting, for the cases where
// the sorts' order cannot matter.
#pragma once

#include "store/precision.hpp"

namespace kestal {

// The cut best_cut's two sorts choose, found by one scan: among the cuts
// whose rate lies within tol of the lowest (as the sorted run takes them),
// the one with the smallest |cut|. Returns its index (0-based), or -1 when
// only the sorts can tell: more than max_cand such cuts (the sort order
// decides which enter), a tie on the smallest |cut| (the sort order decides
// which wins), or a value that is not a number.
int best_cut_scan(int n, const real* rate, const real* cut, real tol, int max_cand);

}  // namespace kestal
