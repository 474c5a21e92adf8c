#include "driver/phase_times.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestal {

namespace {

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const auto s = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
  };
  return s(u.ru_utime) + s(u.ru_stime);
}

}  // namespace

PhaseTimes::PhaseTimes() {
  const char* env = std::getenv("KESTAL_PHASE_TIMES");
  on_ = env && *env && std::strcmp(env, "0") != 0;
}

void PhaseTimes::begin(int pass, std::string_view name) {
  if (!on_) return;
  end();
  pass_ = pass;
  const std::size_t n = std::min(name.size(), sizeof name_ - 1);
  std::memcpy(name_, name.data(), n);
  name_[n] = '\0';
  open_ = true;
  wall_ = wall_seconds();
  cpu_ = cpu_seconds();
}

void PhaseTimes::end() {
  if (!on_ || !open_) return;
  const double wall = wall_seconds() - wall_;
  const double cpu = cpu_seconds() - cpu_;
  open_ = false;
  std::fprintf(stderr, "phase-time pass %d %-12s wall %8.3f s  cpu %8.3f s  cores %5.2f\n", pass_, name_,
               wall, cpu, wall > 0 ? cpu / wall : 0.0);
}

}  // namespace kestal
