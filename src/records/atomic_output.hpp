// Output files written whole or not at all, the one way the program replaces
// a file: each is written under a temporary name beside it, synced, then
// renamed over the old one, and the directory synced. The rules, here only:
// - the temporary name is ".NAME.PID.tmp" (the process's own: two commands
//   writing into one directory at once never write into each other's files);
// - a file is synced once, before its rename (and its directory after), and
//   nothing else is: the run's fixed-column files, written as the run goes
//   (OutFile), are closed without a sync;
// - the renames happen under the one signal hold (records/interrupt.hpp).
// A set of files is replaced together: every file written and synced first,
// then the renames one after the other under the hold, the old files kept
// under ".NAME.PID.old" until the last rename, put back when one fails.
// Nothing here stops the program: every failure is a status and a message,
// and a file never committed leaves no temporary behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestal {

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
  // The temporary written out, synced and closed, not yet renamed (for a set,
  // or for a last check before commit()).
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
  bool finished_ = false;
  bool published_ = false;
  std::string error_;
};

// Files replaced as one set: all of them, or none.
// `staged`, a whole directory written beside `target`, renamed over it under
// the signal hold (an earlier `target` removed first); `staged` synced first.
// 0, or the errno of the failure with `error` naming it.
int replace_directory(const std::filesystem::path& staged, const std::filesystem::path& target,
                      std::string& error);

// The name of a temporary beside `target` by the rule above:
// ".NAME.PID" followed by `suffix` (".tmp", ".old"), in target's directory.
std::filesystem::path temporary_beside(const std::filesystem::path& target, const char* suffix);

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
