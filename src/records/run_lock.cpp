#include "records/run_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "records/records.hpp"

namespace kestal {

namespace {

// Who holds a lock on the file open as `fd`: its process id and command line
// as the system's table of locks (/proc/locks) and the process's
// /proc/PID/cmdline tell; empty where there is no such table (another
// system, a holder on another machine of a network file system).
struct Holder {
  long pid = 0;
  std::vector<std::string> args;
};

Holder lock_holder(int fd) {
  Holder h;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return h;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream in(line);
    std::string id, kind, advisory, access, pid, where;
    if (!(in >> id >> kind)) continue;
    if (kind == "->") continue;  // a waiter, not a holder
    if (!(in >> advisory >> access >> pid >> where) || kind != "FLOCK") continue;
    unsigned maj = 0, min = 0;
    unsigned long long ino = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &maj, &min, &ino) != 3) continue;
    if (maj != major(st.st_dev) || min != minor(st.st_dev) || ino != st.st_ino) continue;
    const long p = std::strtol(pid.c_str(), nullptr, 10);
    if (p <= 0 || p == ::getpid()) continue;
    h.pid = p;
    std::ifstream cmd("/proc/" + std::to_string(p) + "/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(cmd, arg, '\0')) h.args.push_back(arg);
    return h;
  }
  return h;
}

std::string command_text(const std::vector<std::string>& args) {
  std::string s;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) s += ' ';
    s += i == 0 ? std::filesystem::path(args[i]).filename().string() : args[i];
  }
  return s;
}

}  // namespace

RunLock::RunLock(const std::string& dir, Mode mode, const WarningSink& warnings) {
  const std::string path = dir.empty() ? "." : dir;
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  int rc;
  do {
    rc = ::flock(fd_, (mode == kShared ? LOCK_SH : LOCK_EX) | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return;
  const int err = errno;
  const Holder holder = err == EWOULDBLOCK ? lock_holder(fd_) : Holder{};
  ::close(fd_);
  fd_ = -1;
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  std::string shown = ec ? path : full.lexically_normal().string();
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  if (err == EWOULDBLOCK) {
    // The holder's command: the first argument that is not an option.
    bool bootstrap = false;
    for (std::size_t i = 1; i < holder.args.size(); ++i)
      if (holder.args[i].rfind('-', 0) != 0) {
        bootstrap = holder.args[i] == "bootstrap";
        break;
      }
    const std::string who =
        holder.pid > 0 ? "; it is process " + std::to_string(holder.pid) + ", " + command_text(holder.args)
                       : "";
    fail(std::string(bootstrap ? "a bootstrap is running in " : "another run is estimating in ") + shown +
         " (it holds the directory's lock)" + who +
         "; nothing was read or written: wait for it to end, or run in a copy of the directory");
  }
  // A file system without locks: the run goes on without one.
  warnings("cannot lock " + shown + ": " + std::strerror(err) + "; a second run there would not be stopped");
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kestal
