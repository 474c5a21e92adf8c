// Result files written whole or not at all: each under a temporary name
// beside it (".NAME.tmp"), synced, then renamed over the old one. A set of
// files is replaced together: every file written and synced first, then the
// renames one after the other with SIGINT, SIGTERM and SIGHUP held, the old
// files kept under ".NAME.old" until the last rename, put back when one
// fails. Nothing here stops the program: every failure is a status and a
// message, and a file never committed leaves no temporary behind.
#pragma once

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestal {

// While one lives, SIGINT, SIGTERM and SIGHUP wait on this thread: a set of
// files is renamed into place (and earlier files removed) as one step that a
// signal cannot cut in two; a signal that came meanwhile is delivered when
// it is gone.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_{};
  bool held_ = false;
};

class AtomicOutput {
 public:
  // Creates the temporary of `target`; a failure is kept for commit().
  explicit AtomicOutput(std::filesystem::path target);
  // Only discards: an output not committed leaves the target as it was and
  // no temporary.
  ~AtomicOutput();
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  // Appends bytes; the first failure is kept, later writes do nothing.
  void write(std::string_view bytes);
  // Writes out, syncs and renames over the target. 0, or the errno of the
  // first failure (error() says what failed, naming the target).
  int commit();
  // The temporary written out, synced and closed, not yet renamed (for a set).
  int finish();
  // The rename of a finished temporary over the target.
  int publish();

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return tmp_; }
  // "cannot write DIR/NAME: reason"; empty while nothing failed.
  const std::string& error() const { return error_; }
  // The errno of the first failure, or 0.
  int status() const { return status_; }

 private:
  int failed(const char* what, int err);
  std::filesystem::path target_, tmp_;
  int fd_ = -1;
  int status_ = 0;
  bool published_ = false;
  std::string error_;
};

// Files replaced as one set: all of them, or none.
class AtomicOutputSet {
 public:
  // The next file of the set (in the order of the renames).
  AtomicOutput& add(const std::filesystem::path& target);
  // Every file finished, then the renames; on any failure every target is as
  // it was before (the new files discarded, the renamed ones put back).
  // 0, or the errno of the failure (error() names the file). `after_rename`,
  // when given, is called after each rename with the file's index (the
  // tests' pause points).
  int commit(const std::function<void(std::size_t)>& after_rename = {});
  const std::string& error() const { return error_; }

 private:
  std::vector<std::unique_ptr<AtomicOutput>> files_;
  std::string error_;
};

}  // namespace kestal
