// The phases of one pass of the driver.
#pragma once

#include "store/precision.hpp"

namespace kestal {

class TidyCollector;
class Progress;

// Steps A to H of every pass npass1..npass2. With a collector the tidy CSV
// files are written into the working directory at the end of every pass;
// with a progress, the phases and their items are shown on standard error.
void run_passes(TidyCollector* tidy = nullptr, Progress* progress = nullptr);

// A: the weight searches, each followed by a weights line on the run log.
void weights_phase();

// B to D: every roll call of congresses nfirst..nlast, the roll-call summary
// and the roll-call coordinate result file.
void rollcall_phase(int pass, TidyCollector* tidy = nullptr, Progress* progress = nullptr);

// Pass-1 start values of a roll call in one dimension from the two
// polarities' cutting points and percentages correct: (1, 6) with spread 0.5
// unless (6, 1) classifies strictly better (spread -0.5); a cutting point
// beyond +-1 becomes +-1.
void start_from_cutpoints(ext p1, ext p2, real cut1, real cut2, real& tspr, real& tmid);

// Pass-1 start values of a roll call in two dimensions from its cutting plane
// (znorm[0..ns-1], cutrec[0] the cutting point, kpol[0..1] below and above
// codes, which may be reversed in place): midpoint cut x normal, pulled onto
// the unit circle; spread +-0.5 x normal by the polarity.
void start_from_cutplane(int ns, real* znorm, real* cutrec, int* kpol, real* tmid, real* tspr);

// Scales v[0..n-1] onto the unit circle when its squared length (in double)
// exceeds 1.
void onto_unit_circle(real* v, int n);

// F: every legislator who served in nfirst..nlast, the time-path records and
// the legislator summary.
void legislator_phase(TidyCollector* tidy = nullptr, Progress* progress = nullptr);

// H: one result record per legislator-congress row and the totals line.
void legislator_results();

}  // namespace kestal
