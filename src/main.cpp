#include "driver/driver.hpp"
#include "records/environment.hpp"

int main() {
  kestal::guard_standard_descriptors();
  kestal::ignore_broken_pipe();
  return kestal::run_program();
}
