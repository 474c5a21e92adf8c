// The fuzz targets run the loaders many times in one process; their warnings
// would bury libFuzzer's own output. The link replaces kestal::warn (one
// std::string_view) by this function, which drops them (ld --wrap, see
// CMakeLists.txt).
#include <string_view>

extern "C" void __wrap__ZN6kestal4warnESt17basic_string_viewIcSt11char_traitsIcEE(std::string_view) {}
