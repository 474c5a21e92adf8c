// The record of a run, DIR/run.json: what ran (program, version, commit,
// command line, threads, control settings), when, how far it got (passes
// run, convergence) and how it ended. Rewritten at the end of every pass and
// at the end of the run, under a temporary name and renamed, so that a
// reader always finds a whole object.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestal {

struct RunRecord {
  std::string version;               // program version
  std::string commit;                // git commit of the build (empty: unknown)
  std::vector<std::string> command;  // the arguments, the program first
  std::string directory;             // the run's directory, absolute
  int threads = 0;
  // Control settings.
  int first_congress = 0, last_congress = 0, dimensions = 0, degree = 0;
  int first_pass = 0, last_pass = 0;
  std::string started;  // ISO 8601 UTC
  std::string ended;    // empty while running
  int passes_run = 0;
  std::optional<double> converge_tolerance;  // --converge T
  double verdict_tolerance = 0;              // the tolerance the verdict is judged at
  std::optional<bool> converged;             // unset while running
  std::vector<std::string> still_moving;     // what the verdict found still moving
  std::string acceleration;                  // --accelerate's method; empty: none
  int extrapolations = 0;                    // extrapolated steps kept
  int extra_evaluations = 0;                 // whole-matrix evaluations they and the probes cost
  std::string status = "running";            // running, finished, stopped, interrupted
  std::optional<int> exit_status;            // unset while running
  std::string columns;                       // --columns as given; empty: not given
  // What a run that stopped said (stop_text: a mismatch, a file that cannot
  // be written, a signal); the key "message" is written only then, so that a
  // finished run's record keeps its keys.
  std::string message;
};

// The JSON text of the record (two-space indented, keys in a fixed order).
std::string run_record_json(const RunRecord& r);

// Writes `dir`/run.json (dir empty: the current directory) under a temporary
// name, then renames it; a file that cannot be written stops the run
// (exit status 2) and leaves the previous one.
void write_run_record(const std::filesystem::path& dir, const RunRecord& r);

// The time now as ISO 8601 UTC, e.g. "2026-12-20T18:40:05Z".
std::string utc_now();

}  // namespace kestal
