// The lock of a run's directory: one run at a time writes its results there.
// An advisory lock (flock) on the directory itself, held for the run's life
// and released by the kernel when the process ends however it ends; taking
// it creates no file.
#pragma once

#include <string>

namespace kestal {

class RunLock {
 public:
  // Locks `dir` (empty: the current directory). Stops (exit status 2) naming
  // the directory when another run holds it; a directory that cannot be
  // opened is left to the run's own messages.
  explicit RunLock(const std::string& dir);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace kestal
