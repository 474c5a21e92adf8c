// The program's one error type (Stop), the calls that throw it, and the
// warnings of a run.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestal {

// The one way a run stops early. stop() and fail() throw it; the program's
// entry catches it, writes the message where it belongs, flushes the run's
// files and exits with `status`. Nothing below the entry calls exit, so a
// test, a second run in the same process or a worker thread survives a stop.
// It is the program's one error type: the import and start commands throw
// it for bad tables too (kError, status 2).
struct Stop : std::exception {
  enum Kind : std::uint8_t {
    kConsole,      // the model's own messages (mismatches, " MAJOR ERROR"): the console, status 1
    kError,        // bad input or a failure of the file layer: standard error, status 2
    kInterrupted,  // SIGINT or SIGTERM, seen at a safe point: status 128 + the signal
  };
  Stop() = default;
  // Bad input or a failure of the file layer (kError).
  explicit Stop(std::string text) : message(std::move(text)) {}
  Stop(Kind k, std::string text, bool weights = false)
      : kind(k), message(std::move(text)), append_weights(weights) {}
  const char* what() const noexcept override { return message.c_str(); }

  Kind kind = kError;
  std::string message;
  // Set by the table lookup of a probit argument that is not a number: the
  // catcher appends the run's weights to the message.
  bool append_weights = false;
  int signal = 0;  // kInterrupted: the signal's number
  int status() const {
    if (kind == kInterrupted) return 128 + signal;
    return kind == kConsole ? 1 : 2;
  }
};

// Stop with a console message (the model's own messages: mismatches,
// " MAJOR ERROR"): the catcher writes `console_line` (if not empty) to the
// console and, after "kestal: ", to standard error, flushes every file and
// exits with status 1.
[[noreturn]] void stop(std::string_view console_line);

// Stop on an error of the file layer or bad input: the catcher writes
// "kestal: " and the message to standard error; when the run log is a file,
// its last line says that the run did not finish (" THE RUN DID NOT FINISH: "
// and the message); it flushes every file and exits with status 2.
[[noreturn]] void fail(std::string_view message);

// A warning on standard error ("kestal: warning: ..."); the program goes on.
// Only the thread that owns the order of the output calls it: a parallel
// task hands its warnings to its slot, and the numeric layers return theirs.
void warn(std::string_view message);

// Where the warnings of one run go: standard error (as warn), or a list that
// the run's caller holds and writes itself (a bootstrap replicate's, with
// the replicate's number). A run hands its sink to every part that warns.
class WarningSink {
 public:
  WarningSink() = default;  // standard error
  explicit WarningSink(std::vector<std::string>* held) : held_(held) {}
  void operator()(std::string_view message) const;

 private:
  std::vector<std::string>* held_ = nullptr;
};

}  // namespace kestal
