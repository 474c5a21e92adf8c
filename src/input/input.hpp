// The loaders: the congress table, the roll calls with their votes and the
// legislator rows with their votes, read into the data store.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "control/control.hpp"
#include "store/precision.hpp"

namespace kestal {

// Congress table file: kcong, ncong; " NUMBER OF CONGRESSES" to console and run log.
void load_congresses(Store& st, Files& files, InFile& congress);

// Roll-call start-coordinate and roll-call vote files in lockstep: rccong,
// rcnum, spr, mid, the roll-call-side flags, rcok, nrcc, nrctot;
// " TOTAL ROLL CALLS 01-108 " to console and run log.
void load_rollcalls(Store& st, Files& files, InFile& rcstart, InFile& rcvotes);

// Legislator and legislator vote files in lockstep: the row table, the
// legislator-side flags, the identity index, nlegc, nlegtot; stops on a
// mismatch of identifying codes; " TOTAL LEGISLATORS 01-108" to console and
// run log. Then builds the by-roll-call copy of the flags.
void load_legislators(Store& st, Files& files, InFile& legfile, InFile& legvotes);

// Warnings on the legislator start coordinates of the congresses nfirst..nlast
// (rows in file order): all zero in a congress, or outside the unit circle.
std::vector<std::string> start_coordinate_warnings(int ns, int nfirst, int nlast, std::span<const int> lcong,
                                                   std::span<const int> ids, std::span<const real> x1,
                                                   std::span<const real> x2);

// All three, in order; then the start-coordinate warnings on standard error.
void load_all(Store& st, Files& files, InputFiles& in);

}  // namespace kestal
