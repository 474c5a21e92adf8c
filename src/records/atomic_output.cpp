/*
 * Replaces files and directories by renaming finished temporaries over them. A single output goes
 * through write, finish (sync and close) and publish (rename), and its first error sticks, turning
 * the later steps into no-ops that return it. A set finishes all its files before it renames the
 * first, and keeps second names for the old ones so that a failed rename can be undone. Signals
 * are held only around the renames and what follows them.
 */
#include "records/atomic_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "records/interrupt.hpp"

namespace kestal {

namespace fs = std::filesystem;

namespace {

void sync_directory(const fs::path& target) {
  // A bare file name has no parent path, so the current directory is synced.
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the renames are done either way
  ::close(fd);
}

int sync_path(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // errno is taken before close, which may change it.
  const int rc = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return rc;
}

}  // namespace

// For "out/votes.csv", process 412 and ".tmp" this gives "out/.votes.csv.412.tmp". Staying in the
// target's directory keeps both names on one file system, which rename requires.
fs::path temporary_beside(const fs::path& target, const char* suffix) {
  std::string name(1, '.');
  name.append(target.filename().string());
  name.append(".");
  name.append(std::to_string(::getpid()));
  name.append(suffix);
  return target.has_parent_path() ? target.parent_path() / name : fs::path(name);
}

// tmp_ is built from target_, not from the moved-from parameter, so target_ must stay declared
// first.
AtomicOutput::AtomicOutput(fs::path target)
    : target_(std::move(target)), tmp_(temporary_beside(target_, ".tmp")) {
  fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) failed("create", errno);
}

AtomicOutput::~AtomicOutput() {
  if (fd_ >= 0) ::close(fd_);
  if (!published_) ::unlink(tmp_.c_str());
}

int AtomicOutput::failed(const char* what, int err) {
  if (status_ == 0) {
    // An error number of 0 becomes EIO, so that status_ cannot read as success after a failure.
    status_ = err != 0 ? err : EIO;
    error_ = std::string("cannot ") + what + " " + target_.string() + ": " + std::strerror(status_);
  }
  return status_;
}

void AtomicOutput::write(std::string_view bytes) {
  if (status_ != 0 || fd_ < 0) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked: if 4 of 10 go out, the next call starts at byte 4
    // with 6 left.
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed("write", errno);
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

int AtomicOutput::finish() {
  if (status_ != 0) return status_;
  if (finished_ || published_) return 0;
  if (fd_ < 0) return failed("write", EBADF);
  const int fd = fd_;
  // Cleared before the descriptor is closed below, so the destructor does not close the same
  // number again, which might by then belong to another file.
  fd_ = -1;
  finished_ = true;
  // The data must be on disk before the rename; otherwise a crash could leave the target's name on
  // incomplete contents.
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return failed("write", err);
  }
  if (::close(fd) != 0) return failed("write", errno);
  return 0;
}

int AtomicOutput::publish() {
  if (status_ != 0) return status_;
  if (published_) return 0;
  if (std::rename(tmp_.c_str(), target_.c_str()) != 0) return failed("replace", errno);
  published_ = true;
  return 0;
}

int AtomicOutput::commit() {
  if (finish() != 0) return status_;
  const SignalsHeld held;
  if (publish() != 0) return status_;
  sync_directory(target_);
  return 0;
}

AtomicOutput& AtomicOutputSet::add(const fs::path& target) {
  // Each output is allocated on its own, so the returned reference stays valid when the vector
  // grows.
  files_.push_back(std::make_unique<AtomicOutput>(target));
  return *files_.back();
}

int AtomicOutputSet::commit(const std::function<void(std::size_t)>& after_rename) {
  for (const auto& f : files_)
    if (const int err = f->finish(); err != 0) {
      error_ = f->error();
      return err;
    }
  // The old files kept aside (a second name, no copy) until every rename is done.
  std::vector<fs::path> kept(files_.size());
  const auto drop_kept = [&] {
    for (const fs::path& k : kept)
      if (!k.empty()) ::unlink(k.c_str());
  };
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const fs::path& target = files_[i]->target();
    std::error_code ec;
    // A target that does not exist yet leaves kept[i] empty, which tells the rollback to remove
    // the new file instead of restoring one.
    if (!fs::is_regular_file(fs::symlink_status(target, ec))) continue;
    // link fails when the name exists, so a leftover is unlinked first. The copy below serves
    // where a hard link cannot be made.
    const fs::path old = temporary_beside(target, ".old");
    ::unlink(old.c_str());
    if (::link(target.c_str(), old.c_str()) != 0 &&
        !fs::copy_file(target, old, fs::copy_options::overwrite_existing, ec)) {
      const int err = ec ? ec.value() : errno;
      error_ = "cannot keep " + target.string() + " aside while it is replaced: " + std::strerror(err);
      drop_kept();
      return err;
    }
    kept[i] = old;
  }
  const SignalsHeld held;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (const int err = files_[i]->publish(); err != 0) {
      error_ = files_[i]->error();
      // Back to the set before: the renamed ones put back (or removed when
      // there was none), this and the later ones discarded by their owners.
      for (std::size_t j = 0; j < i; ++j) {
        const fs::path& target = files_[j]->target();
        // Once renamed back, the kept name is gone; clearing it leaves drop_kept nothing to unlink
        // for this file.
        if (!kept[j].empty() && std::rename(kept[j].c_str(), target.c_str()) == 0)
          kept[j].clear();
        else if (kept[j].empty())
          ::unlink(target.c_str());
      }
      drop_kept();
      return err;
    }
    if (after_rename) after_rename(i);
  }
  drop_kept();
  if (!files_.empty()) sync_directory(files_.front()->target());
  return 0;
}

int replace_directory(const fs::path& staged, const fs::path& target, std::string& error) {
  if (const int err = sync_path(staged); err != 0) {
    error = "cannot write " + staged.string() + ": " + std::strerror(err);
    return err;
  }
  const fs::path old = temporary_beside(target, ".old");
  std::error_code ec;
  // A leftover directory that holds files would make the rename onto this name fail.
  fs::remove_all(old, ec);
  const SignalsHeld held;
  // The earlier directory out of the way first (a rename does not replace a
  // directory that holds files), removed once the new one is in place.
  const bool had = fs::is_directory(fs::symlink_status(target, ec));
  if (had && std::rename(target.c_str(), old.c_str()) != 0) {
    const int err = errno;
    error = "cannot replace " + target.string() + ": " + std::strerror(err);
    return err;
  }
  if (std::rename(staged.c_str(), target.c_str()) != 0) {
    // Saved before the earlier directory is put back, since that rename may overwrite errno.
    const int err = errno;
    if (had) std::rename(old.c_str(), target.c_str());
    error = "cannot rename " + staged.string() + " to " + target.string() + ": " + std::strerror(err);
    return err;
  }
  fs::remove_all(old, ec);
  sync_directory(target);
  return 0;
}

}  // namespace kestal
