// The number of items of each counted phase of a pass, for the progress line.
#pragma once

#include "store/store.hpp"

namespace kestal {

// Roll calls the roll-call phase visits: kcong(c,2) over c = nfirst..nlast.
long long rollcalls_in_range(const Store& s);

// Identification numbers with a row in nfirst..nlast: the legislators the
// legislator phase estimates.
long long legislators_in_range(const Store& s);

}  // namespace kestal
