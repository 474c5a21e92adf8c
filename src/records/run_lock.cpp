/*
 * Takes a non-blocking exclusive flock on the directory's descriptor at construction and closes
 * that descriptor at destruction, which drops the lock. A lock held elsewhere stops the run; a
 * failed open passes silently and any other lock error only warns, both leaving fd_ at -1.
 */
#include "records/run_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "records/records.hpp"

namespace kestal {

RunLock::RunLock(const std::string& dir) {
  const std::string path = dir.empty() ? "." : dir;
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return;
  // Saved before close can change errno. The close cannot wait for the destructor, which does not
  // run when fail throws out of the constructor.
  const int err = errno;
  ::close(fd_);
  fd_ = -1;
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  std::string shown = ec ? path : full.lexically_normal().string();
  // Normalizing "/x/." gives "/x/", so the slash is dropped, except for the root itself.
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  if (err == EWOULDBLOCK) {
    fail("another run is estimating in " + shown +
         " (it holds the directory's lock); nothing was read or written: wait for it to end, or run in a "
         "copy of the directory");
  }
  // A file system without locks: the run goes on without one.
  warn("cannot lock " + shown + ": " + std::strerror(err) + "; a second run there would not be stopped");
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kestal
