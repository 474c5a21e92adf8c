// The phases of one pass of the driver.
#pragma once

#include "cutting/cutting.hpp"
#include "driver/driver.hpp"
#include "store/precision.hpp"

namespace kestal {

// Steps A to H of every pass npass1..npass2; at the end of every pass the
// tidy CSV files are written into the run's directory, and the phases and
// their items are shown by the run's progress.
void run_passes(Run& run);

// The end of a pass, after the legislator results: the convergence figures
// (standard error, fit.csv), the tidy CSV files, run.json. Returns true when
// the run stops here (--converge and the rule met).
bool end_pass(Run& run, int pass, const LoglikFit& after_legislators);

// The run's record at its start (run.json, status "running"), and at its end
// with the status, the exit status and, for a run that stopped, its message.
void begin_run_record(Run& run);
void end_run_record(Run& run, const std::string& status, int exit_status, const std::string& message);

// A: the weight searches, each followed by a weights line on the run log.
void weights_phase(Run& run);

// B to D: every roll call of congresses nfirst..nlast, the roll-call summary
// and the roll-call coordinate result file.
void rollcall_phase(Run& run, int pass);

// Pass-1 start values of a roll call in one dimension from the two
// polarities' cutting points and percentages correct: (1, 6) with spread 0.5
// unless (6, 1) classifies strictly better (spread -0.5); a cutting point
// beyond +-1 becomes +-1.
void start_from_cutpoints(ext p1, ext p2, real cut1, real cut2, real& tspr, real& tmid);

// Pass-1 start values of a roll call in two dimensions from its cutting plane
// (normal[0..ns-1], the cutting point and the polarity, which are reversed in
// place when the normal's first component is negative): midpoint cut x
// normal, pulled onto the unit circle; spread +-0.5 x normal by the polarity.
void start_from_cutplane(int ns, CutPlane& plane, real* tmid, real* tspr);

// F: every legislator who served in nfirst..nlast, the time-path records and
// the legislator summary. Returns the votes counted (for the totals line).
long long legislator_phase(Run& run);

// H: one result record per legislator-congress row and the totals line;
// nvtot from the legislator phase of the same pass.
void legislator_results(Run& run, long long nvtot);

}  // namespace kestal
