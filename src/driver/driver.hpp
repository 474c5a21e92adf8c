// The program's run: start-up, loading, the passes, the time lines.
#pragma once

#include <string>

#include "parallel/workers.hpp"
#include "progress/progress.hpp"
#include "records/records.hpp"
#include "store/store.hpp"
#include "tidy/tidy.hpp"

namespace kestal {

// How a run is started.
struct RunOptions {
  std::string dir;           // the run's directory; empty: the current directory
  int threads = 0;           // threads of the estimation; 0: default_thread_count()
  bool quiet = false;        // no progress lines on standard error
  std::string console = {};  // file that receives the console; empty: standard output
};

// One run: the data store, the result files, the team of threads, the rows
// of the tidy results and the progress shown. Every routine of the run is
// handed what it reads and writes; nothing of a run is process-wide, so two
// runs can live in one process.
struct Run {
  explicit Run(const RunOptions& options);
  Store st;
  Files files;
  Workers workers;
  TidyCollector tidy;
  Progress progress;
};

// Runs the whole program in options.dir; returns the exit status: 0 when the
// run finished, 1 for a stop of the estimation (a mismatch, " MAJOR ERROR"),
// 2 for bad input or a file that cannot be read or written.
int run_program(const RunOptions& options = {});

}  // namespace kestal
