// Progress counts advanced from many threads at once: none is lost.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "progress/progress.hpp"

namespace kestal {
namespace {

TEST(Progress, CountsFromManyThreads) {
  std::FILE* f = std::tmpfile();
  // A clock that stands still: no line is due while the threads count.
  const Progress::Clock::time_point t0{};
  Progress p(true, f, false, [t0] { return t0; });
  p.begin_phase(1, "legislators", 80000);
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t)
    workers.emplace_back([&p] {
      for (int k = 0; k < 10000; ++k) p.advance();
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(p.line(t0), "pass 1/1  legislators 80000/80000  elapsed 00:00");
  std::fclose(f);
}

}  // namespace
}  // namespace kestal
