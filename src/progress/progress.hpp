// Progress of a long run on standard error, e.g.
//   pass 2/10  roll calls 12000/46004  elapsed 01:05  left ~03:05
// One line at each phase change and at most one line per interval within a
// phase (10 s; on a terminal the line is rewritten in place every second and
// erased at the end of the phase, so that the console lines written between
// phases stay clean). Standard output is never written.
//
// advance() may be called from worker threads: the count is atomic, and only
// the one thread that wins a try-lock prints.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace kestal {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;
  // What tells the time: the steady clock in the program, a clock the test
  // moves in the tests. Called from any thread that advances.
  using Now = std::function<Clock::time_point()>;

  // Off when `enabled` is false (--quiet): every call does nothing. `out` is
  // standard error in the program; `terminal` says whether it is one (the
  // program passes isatty(2)).
  Progress(bool enabled, std::FILE* out, bool terminal, Now now = Clock::now);
  // The program's progress on standard error.
  static Progress on_stderr(bool enabled);

  // The passes of the run: pass numbers first..last.
  void set_passes(int first, int last);
  // A new phase of pass `pass`: its name and the number of items (0 when not
  // counted). Writes the phase line.
  void begin_phase(int pass, std::string_view name, long long total);
  // n more items done (thread-safe).
  void advance(long long n = 1);
  // The end of the current phase: erases an in-place line and writes the
  // phase's last line. Called before the phase writes its summary.
  void end_phase();
  // A line of its own between phases (an in-place line is erased first).
  void note(std::string_view text);
  // The end of the run: "done: N passes in T" and, when given, the verdict
  // ("done: 5 passes in 00:19, converged at pass 5 (tolerance 0.001)").
  void finish(int passes_run, std::string_view verdict = {});

  // The line that would be shown now (for tests and for the printer).
  std::string line(Clock::time_point now) const;

  // Elapsed time as mm:ss, or h:mm:ss from one hour on.
  static std::string clock_text(double seconds);

 private:
  void print(std::string_view text, bool transient);

  bool enabled_;
  std::FILE* out_;
  bool terminal_;
  Now now_;
  std::chrono::milliseconds interval_;
  Clock::time_point start_;
  Clock::time_point phase_start_;
  Clock::time_point pass_start_;
  double last_pass_seconds_ = -1;  // duration of the last finished pass
  int first_ = 1, last_ = 1, pass_ = 0;
  std::string phase_;
  long long total_ = 0;
  std::atomic<long long> done_{0};
  std::atomic<long long> next_print_{0};  // ns since start_ of the next allowed line
  std::mutex print_mutex_;
  bool transient_shown_ = false;
};

}  // namespace kestal
