// The loaders: the congress table, the roll calls with their votes and the
// legislator rows with their votes, read into the data store.
#pragma once

#include "control/control.hpp"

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

// All three, in order.
void load_all(Store& st, Files& files, InputFiles& in);

}  // namespace kestal
