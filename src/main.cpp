#include "driver/driver.hpp"

int main() { return kestal::run_program(); }
