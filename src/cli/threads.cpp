#include "cli/threads.hpp"

#include "parallel/workers.hpp"

namespace kestal {

ThreadChoice estimation_threads(bool given, int value, const std::optional<std::string>& env_threads) {
  ThreadChoice c;
  int n = value;
  std::string from = "--threads " + std::to_string(value);
  if (!given) {
    n = 0;
    if (env_threads && !env_threads->empty()) {
      from = "KESTAL_THREADS=" + *env_threads;
      if (*env_threads != "0") {
        n = parse_thread_count(env_threads->c_str());
        if (n == 0) {
          c.error = from +
                    " is not a thread count (a whole number from 0 to 4096; 0 for every processor); "
                    "--threads N on the command line takes its place";
          return c;
        }
      }
    }
  }
  const int cpus = processor_count();
  c.threads = n > 0 ? n : cpus;
  // Far more threads than processors: a few more than the processors are
  // harmless (and the tests of the thread counts use them on small machines).
  if (c.threads > 16 && c.threads > 4 * cpus) {
    c.warning = from + ": " + std::to_string(c.threads) + " threads for the " + std::to_string(cpus) +
                " processor(s) this run may use; the results are the same, but the threads beyond the "
                "processors only cost time and memory";
  }
  return c;
}

}  // namespace kestal
