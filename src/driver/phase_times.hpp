// Phase times for tuning: with KESTAL_PHASE_TIMES set (to anything but 0 or
// empty), every phase of a pass prints one line on standard error with its
// wall-clock seconds, the CPU seconds of the whole process and their ratio
// (the cores busy). Nothing goes to a result file or the console.
#pragma once

#include <string_view>

namespace kestal {

class PhaseTimes {
 public:
  PhaseTimes();
  // Ends the phase in progress (if any) and starts `name` of pass `pass`.
  void begin(int pass, std::string_view name);
  // Ends the phase in progress.
  void end();

 private:
  bool on_ = false;
  bool open_ = false;
  int pass_ = 0;
  char name_[32] = {};
  double wall_ = 0, cpu_ = 0;
};

}  // namespace kestal
