// The phases of one pass of the driver.
#pragma once

namespace kestal {

// Steps A to H of every pass npass1..npass2.
void run_passes();

// A: the weight searches, each followed by a weights line on the run log.
void weights_phase();

// B to D: every roll call of congresses nfirst..nlast, the roll-call summary
// and the roll-call coordinate result file.
void rollcall_phase(int pass);

// F: every legislator who served in nfirst..nlast, the time-path records and
// the legislator summary.
void legislator_phase();

// H: one result record per legislator-congress row and the totals line.
void legislator_results();

}  // namespace kestal
