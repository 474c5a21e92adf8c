#include <cstdio>
#include <new>

#include "cli/cli.hpp"
#include "records/environment.hpp"

int main(int argc, char** argv) {
  kestal::guard_standard_descriptors();
  kestal::ignore_broken_pipe();
  try {
    return kestal::cli_main(argc, argv, kestal::read_environment());
  } catch (const std::bad_alloc&) {
    // A run ends its files itself (run_program); this is what is left: the
    // import, the start coordinates, the figures.
    std::fputs("kestal: out of memory (the command needs more than the system gives it)\n", stderr);
    return 2;
  }
}
