// SIGINT and SIGTERM during a run: the signal is noted and the run stops at
// its next safe point (between two items of a phase, between phases), as a
// stop does: whole records, the run log's last line
// " THE RUN DID NOT FINISH: interrupted", no temporary file left, exit
// status 130 (SIGINT) or 143 (SIGTERM). A second signal ends the process at
// once, except inside an InterruptHold, which it ends at its close.
#pragma once

namespace kestal {

// While one lives, SIGINT and SIGTERM are noted instead of ending the
// process; the earlier handlers come back at its end.
class InterruptHandling {
 public:
  InterruptHandling();
  ~InterruptHandling();
  InterruptHandling(const InterruptHandling&) = delete;
  InterruptHandling& operator=(const InterruptHandling&) = delete;
};

// The signal noted (SIGINT or SIGTERM), or 0.
int interrupt_signal();

// At a safe point: stops the run (Stop::kInterrupted) when a signal was noted.
void stop_if_interrupted();

// Work that must not be cut in two (the four CSV files renamed into place):
// a second signal while one lives waits for its end.
class InterruptHold {
 public:
  InterruptHold();
  ~InterruptHold();
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;
};

}  // namespace kestal
