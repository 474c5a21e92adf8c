#include "cli/cli.hpp"
#include "records/environment.hpp"

int main(int argc, char** argv) {
  kestal::guard_standard_descriptors();
  kestal::ignore_broken_pipe();
  return kestal::cli_main(argc, argv);
}
