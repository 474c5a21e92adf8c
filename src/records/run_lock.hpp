// The lock of a run's directory: one run at a time writes its results there.
// An advisory lock (flock) on the directory itself, held for the run's life
// and released by the kernel when the process ends however it ends; taking
// it creates no file. A run, an import and a whole bootstrap hold it alone;
// the single replicates of a job array share it with each other (each
// writes a directory of its own), never with a run.
#pragma once

#include <string>

#include "records/stop.hpp"

namespace kestal {

class RunLock {
 public:
  enum Mode { kAlone, kShared };
  // Locks `dir` (empty: the current directory). Stops (exit status 2) naming
  // the directory and the process that holds it (a run or a bootstrap) when
  // another holds it; a directory that cannot be opened is left to the
  // run's own messages. A file system without locks is said to `warnings`.
  explicit RunLock(const std::string& dir, Mode mode = kAlone, const WarningSink& warnings = {});
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace kestal
