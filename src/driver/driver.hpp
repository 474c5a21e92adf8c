// The program's run: start-up, loading, the passes, the time lines.
#pragma once

namespace kestal {

// Options of an estimation run from the command line.
struct RunOptions {
  int threads = 0;     // worker threads (0: the default)
  bool quiet = false;  // no progress lines on standard error
};

// Runs the whole program in the current directory; returns the exit status.
int run_program(const RunOptions& options = {});

}  // namespace kestal
