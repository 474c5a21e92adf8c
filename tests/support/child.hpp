// A child process of the tests: the program started with arguments and an
// optional pause point (KESTAL_TEST_PAUSE), so that a test can send it a
// signal or start a second one at a known point.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.hpp"

extern char** environ;

namespace kestal::testing {

namespace fs = std::filesystem;

// The program started in `dir` with `args`, paused at `point` (see
// test_pause): the console and standard error go to files of `dir`.
class Child {
 public:
  Child(const fs::path& dir, const std::string& point, const std::vector<std::string>& args = {"--quiet"})
      : fifo_(dir / "pause.fifo") {
    if (!point.empty()) mkfifo(fifo_.c_str(), 0600);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    if (!point.empty()) env.push_back("KESTAL_TEST_PAUSE=" + point + ":" + fifo_.string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_s{KESTAL_BIN};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, (dir / "console.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&fa, 2, (dir / "console.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The working directory: through the shell-free way, a chdir of our own
    // around the spawn (the tests of this program run one at a time).
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    posix_spawn(&pid_, KESTAL_BIN, &fa, nullptr, argv.data(), envp.data());
    fs::current_path(here);
    posix_spawn_file_actions_destroy(&fa);
  }
  // Waits until the child has reached its pause point (it has opened the
  // pipe to read); false when it ended first.
  bool reached() {
    while ((fd_ = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
      if (errno != ENXIO) return false;  // ENXIO: no reader yet
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        ended_ = st;
        pid_ = -1;
        return false;
      }
      sched_yield();
    }
    return true;
  }
  // Lets the child go on from its pause point.
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void signal(int sig) const { ::kill(pid_, sig); }
  pid_t pid() const { return pid_; }
  // Waits until the child has taken signal `sig` off its pending signals
  // (its handler runs).
  void delivered(int sig) const {
    const unsigned long long bit = 1ULL << (sig - 1);
    for (;;) {
      const std::vector<std::string> status = read_lines("/proc/" + std::to_string(pid_) + "/status");
      bool pending = false, alive = false;
      for (const std::string& l : status) {
        if (l.rfind("State:", 0) == 0) alive = l.find('Z') == std::string::npos;
        if (l.rfind("SigPnd:", 0) == 0 || l.rfind("ShdPnd:", 0) == 0)
          pending = pending || (std::stoull(l.substr(7), nullptr, 16) & bit) != 0;
      }
      if (!pending || !alive) return;
      sched_yield();
    }
  }
  // The exit status (128 + a signal that killed it).
  int wait() {
    release();
    int st = ended_;
    if (pid_ > 0) ::waitpid(pid_, &st, 0);
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  ~Child() {
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  fs::path fifo_;
  pid_t pid_ = -1;
  int fd_ = -1;
  int ended_ = 0;  // the wait status of a child that ended before its pause point
};

}  // namespace kestal::testing
