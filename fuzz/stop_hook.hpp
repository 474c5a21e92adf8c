// The fuzz targets run the loaders many times in one process: a stop of the
// run (fail(), stop()) must end the input, not the process. The link
// replaces the two stops and the warning (ld --wrap, see CMakeLists.txt):
// a stop throws StopOfRun, which the target catches; a warning is dropped.
#pragma once

#include <string>

namespace kestal::fuzz {

struct StopOfRun {
  int status;           // 2 for fail(), 1 for stop()
  std::string message;  // the message, or the console line of stop()
};

}  // namespace kestal::fuzz
