#include "stop_hook.hpp"

#include <string_view>

// The wrapped symbols are kestal::fail, kestal::stop and kestal::warn, each
// taking one std::string_view.
extern "C" {

[[noreturn]] void __wrap__ZN6kestal4failESt17basic_string_viewIcSt11char_traitsIcEE(std::string_view m) {
  throw kestal::fuzz::StopOfRun{2, std::string(m)};
}

[[noreturn]] void __wrap__ZN6kestal4stopESt17basic_string_viewIcSt11char_traitsIcEE(std::string_view m) {
  throw kestal::fuzz::StopOfRun{1, std::string(m)};
}

void __wrap__ZN6kestal4warnESt17basic_string_viewIcSt11char_traitsIcEE(std::string_view) {}

}  // extern "C"
