// The workspace of the eigen-decompositions of the legislator tests: one for
// the whole test program.
#pragma once

#include "legislator/legislator.hpp"

namespace kestal::testing {

inline LapackWork lapack;

}  // namespace kestal::testing
