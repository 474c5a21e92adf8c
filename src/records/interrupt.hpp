// SIGINT and SIGTERM: the signal is noted and the command stops at its next
// safe point (between two items of a phase, between phases, between two
// replicates), as a stop does: whole records, the run log's last line
// " THE RUN DID NOT FINISH: interrupted", no temporary file left, exit
// status 130 (SIGINT) or 143 (SIGTERM). A second signal ends the process at
// once, except inside a SignalsHeld, which it ends at its close.
#pragma once

#include <csignal>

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

// At a safe point: stops (Stop::kInterrupted) when a signal was noted.
void stop_if_interrupted();

// The one signal hold: work that a signal must not cut in two (files renamed
// into place as a set, earlier results removed with them). While one lives
// no signal ends the process: under an InterruptHandling the first SIGINT or
// SIGTERM is noted as always and a second one waits for the end of the last
// hold; without one (import, start) they are blocked on this thread and
// delivered at the hold's end; SIGHUP is blocked on this thread either way.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_{};
  bool blocked_ = false;
};

}  // namespace kestal
