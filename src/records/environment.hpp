// The process's surroundings, set right at the start of main: standard
// descriptors that are closed, and a console that is a closed pipe.
#pragma once

#include <optional>
#include <string>

namespace kestal {

// The settings the program takes from its environment, read once in main
// and handed to the commands that use them (nothing below reads the
// environment).
struct Environment {
  std::optional<std::string> threads;  // KESTAL_THREADS, when set
};
Environment read_environment();

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed, so that
// the first file the run opens cannot take the place of the console or of
// standard error. Exits with status 2 when /dev/null cannot be opened.
void guard_standard_descriptors();

// Ignores SIGPIPE: a console whose reader has gone (kestal | head -1) makes
// its writes fail instead of killing the run; the console is progress only,
// and the run goes on without it (see OutFile).
void ignore_broken_pipe();

}  // namespace kestal
