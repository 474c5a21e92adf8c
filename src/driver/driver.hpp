// The program's run: start-up, loading, the passes, the time lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/accelerate.hpp"
#include "driver/convergence.hpp"
#include "driver/run_record.hpp"
#include "parallel/workers.hpp"
#include "progress/progress.hpp"
#include "records/records.hpp"
#include "store/store.hpp"
#include "tidy/tidy.hpp"

namespace kestal {

// How a run is started.
struct RunOptions {
  std::string dir;     // the run's directory; empty: the current directory
  int threads = 0;     // threads of the estimation; 0: every processor the run may use
  bool quiet = false;  // no progress lines on standard error
  // --converge T: stop after the first pass, from the second on, that meets
  // the convergence rule at tolerance T; 0: run every pass of the control file.
  double converge = 0;
  // --accelerate: extrapolation across the passes (only with --converge).
  Acceleration accelerate = Acceleration::kNone;
  // --accelerate: the weight searches look closer when neither neighbour at
  // their first step fits better, instead of keeping the weight.
  bool refine_weights = false;
  // --accelerate: the legislators' higher orders start from their previous
  // values instead of zero.
  bool keep_orders = false;
  // For the run's record (run.json): the command line and the build.
  std::vector<std::string> command;
  std::string version, commit;
  std::string console = {};  // file that receives the console; empty: standard output
  // When set, the run's warnings are appended here (one message each) for
  // the caller to write, instead of going to standard error.
  std::vector<std::string>* warnings = nullptr;
  // --columns: the column sets of the CSV results (unset: the standard set,
  // and run.json does not name it).
  std::optional<results::ColumnChoice> columns = {};
};

// The end of every pass: the convergence figures, the run's record.
struct PassEnd {
  ConvergenceTrack track;
  PassFigures last;                        // the figures of the last finished pass
  Verdict verdict;                         // the verdict on it
  std::optional<Accelerator> accelerator;  // --accelerate, from the first pass on
  bool stopped_early = false;
  bool record_started = false;  // run.json exists for this run
  RunRecord record;
};

// One run: the data store, the result files, the team of threads, the rows
// of the tidy results and the progress shown. Every routine of the run is
// handed what it reads and writes; nothing of a run is process-wide, so two
// runs can live in one process.
struct Run {
  explicit Run(const RunOptions& options);
  RunOptions options;
  Store st;
  Files files;
  Workers workers;
  TidyCollector tidy;
  Progress progress;
  PassEnd ends;
};

// Runs the whole program in options.dir; returns the exit status: 0 when the
// run finished, 1 for a stop of the estimation (a mismatch, " MAJOR ERROR"),
// 2 for bad input or a file that cannot be read or written.
int run_program(const RunOptions& options = {});

}  // namespace kestal
