// The sort of the projections along one normal, as classify_plane reads it:
// the positions ascending and the vote codes in the same order.
#pragma once

#include "cutting/cut_scratch.hpp"
#include "store/precision.hpp"

namespace kestal {

// How sort_projections settled the order.
enum class ProjectionOrder {
  distinct,     // every key distinct: the ascending order is the only one
  equal_codes,  // equal keys are identical and carry one code: their order shows nowhere
  rsort,        // otherwise: rsort itself
};

// Fills pw.ysort[0..n-1] and pw.vsort[0..n-1] exactly as sorting a copy of
// y[0..n-1] by rsort with the legislator numbers 1..n and reading the codes
// vcode[number - 1] in that order (0 as 9) fills them. rsort's placement of
// equal keys only shows in that result when equal keys differ in their bits
// (-0 and +0) or in their codes, so a radix sort of the keys stands in for it
// unless they do (or a key is not a number). pw.isort is working storage.
ProjectionOrder sort_projections(int n, const real* y, const int* vcode, CutScratch::Plane& pw);

}  // namespace kestal
