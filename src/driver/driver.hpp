// The program's run: start-up, loading, the passes, the time lines.
#pragma once

#include <string>

#include "parallel/workers.hpp"
#include "records/records.hpp"
#include "store/store.hpp"

namespace kestal {

// How a run is started.
struct RunOptions {
  std::string dir;  // the run's directory; empty: the current directory
  int threads = 0;  // threads of the estimation; 0: default_thread_count()
};

// One run: the data store, the result files and the team of threads. Every
// routine of the run is handed what it reads and writes; nothing of a run is
// process-wide, so two runs can live in one process.
struct Run {
  explicit Run(const RunOptions& options);
  Store st;
  Files files;
  Workers workers;
};

// Runs the whole program in options.dir; returns the exit status: 0 when the
// run finished, 1 for a stop of the estimation (a mismatch, " MAJOR ERROR"),
// 2 for bad input or a file that cannot be read or written.
int run_program(const RunOptions& options = {});

}  // namespace kestal
