// The search shared by best_cut_for_polarity and best_cut_1d: the best cut on a line of
// ascending positions for one polarity.
#pragma once

#include "cutting/cut_scratch.hpp"
#include "store/precision.hpp"

namespace kestal {

// The chosen cut of one search with its four counts and error rate.
struct CutResult {
  real cut = 0;
  int correct_above = 0;
  int wrong_above = 0;
  int correct_below = 0;
  int wrong_below = 0;
  real rate = 0;  // (wrong above + wrong below) / votes, single precision
};

// positions[0..n-1] ascending, codes aligned; a code equal to neither
// below_code nor above_code counts nowhere. n >= 1 and at least one code
// equal to a polarity code.
CutResult best_cut(int n, const real* positions, const int* codes, int below_code, int above_code,
                   CutScratch& scratch);

// best_cut for both polarities at once, yeas below (1, 6) and nays below
// (6, 1): one sweep serves both, and best_cut itself settles a polarity
// whose choice needs its sorts. Results as best_cut gives them.
void best_cuts_both(int n, const real* positions, const int* codes, CutResult& yea_below,
                    CutResult& nay_below, CutScratch& scratch);

}  // namespace kestal
