/*
 * Prepares the process before its real work: fills closed standard descriptors, reads the settings
 * taken from the environment and turns SIGPIPE into a write error.
 */
#include "records/environment.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace kestal {

void guard_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // Only EBADF means the descriptor is closed. Going upwards from 0 matters, because open
    // returns the lowest free number.
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: fd itself, the lower ones being open by now.
    const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got < 0) {
      static const char kMsg[] = "kestal: cannot open /dev/null onto a closed standard descriptor\n";
      [[maybe_unused]] const ssize_t n = write(2, kMsg, sizeof kMsg - 1);
      std::_Exit(2);
    }
    if (got != fd) {
      dup2(got, fd);
      close(got);
    }
  }
}

Environment read_environment() {
  Environment env;
  if (const char* t = std::getenv("KESTAL_THREADS")) env.threads = t;
  return env;
}

void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace kestal
