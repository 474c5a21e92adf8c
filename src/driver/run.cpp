#include "driver/driver.hpp"

namespace kestal {

int run_program() { return 0; }

}  // namespace kestal
