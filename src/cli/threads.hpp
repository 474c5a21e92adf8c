// The thread count of an estimation from --threads and KESTAL_THREADS.
#pragma once

#include <optional>
#include <string>

namespace kestal {

struct ThreadChoice {
  int threads = 1;      // the count to run with (at least 1)
  std::string error;    // a bad KESTAL_THREADS: the run does not start
  std::string warning;  // far more threads than processors
};

// `given`: --threads was on the command line with `value` (0: every
// processor); it wins over the environment. Otherwise `env_threads`
// (KESTAL_THREADS as main read it, used here only: a command that runs no
// estimation never looks at it): a whole number 0-4096, else an error naming
// it. A count far above the processors
// the run may use (more than 16 and more than 4 per processor) is kept (the
// results do not depend on it) with a warning: it costs time and memory and
// gains nothing.
ThreadChoice estimation_threads(bool given, int value, const std::optional<std::string>& env_threads);

}  // namespace kestal
