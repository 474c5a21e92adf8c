// Progress lines: their text, plain lines off a terminal and lines rewritten
// in place on one, and nothing when off. The time is a clock the test moves,
// so that every elapsed and remaining time is known.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "progress/progress.hpp"

namespace kestal {
namespace {

// What a Progress wrote into a temporary file.
std::string contents(std::FILE* f) {
  // The same stream was just written, and C requires a flush or a reposition before reading it;
  // the rewind also moves back from the end, where a read would find nothing.
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

// A clock that stands still until the test moves it.
class StillClock {
 public:
  Progress::Now now() {
    return [this] { return t_; };
  }
  void at(double seconds) {
    t_ = Progress::Clock::time_point(
        std::chrono::duration_cast<Progress::Clock::duration>(std::chrono::duration<double>(seconds)));
  }

 private:
  Progress::Clock::time_point t_{};
};

TEST(Progress, ClockText) {
  // 599.6 gives 10:00, so seconds are rounded, not cut (which would give 09:59); the hours field
  // appears for 3661 = 3600 + 60 + 1, and a negative time shows as zero.
  const struct {
    double s;
    const char* text;
  } cases[] = {{0, "00:00"}, {65.4, "01:05"}, {599.6, "10:00"}, {3661, "1:01:01"}, {-3, "00:00"}};
  for (const auto& c : cases) EXPECT_EQ(Progress::clock_text(c.s), c.text) << c.s;
}

TEST(Progress, PlainLinesOffATerminal) {
  std::FILE* f = std::tmpfile();
  StillClock clock;
  {
    Progress p(true, f, false, clock.now());
    p.set_passes(3, 5);
    p.begin_phase(4, "roll calls", 200);
    p.advance(50);  // within the interval: no line
    p.end_phase();
    p.begin_phase(4, "legislators", 0);
    p.end_phase();
    p.note("pass 4/5  loglik -10.000  change NA  r previous NA");
    p.finish(2, "not converged (tolerance 0.001: last change 1.00e-02, r previous 0.990000)");
  }
  const std::string s = contents(f);
  std::fclose(f);
  EXPECT_EQ(s.find('\r'), std::string::npos);
  EXPECT_EQ(s.rfind("pass 2/3  roll calls 0/200  elapsed 00:00\n", 0), 0u) << s;
  EXPECT_NE(s.find("pass 2/3  roll calls 50/200  elapsed 00:00  left ~00:00  done in 00:00\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("pass 2/3  legislators  elapsed 00:00\n"), std::string::npos) << s;
  EXPECT_NE(s.find("pass 4/5  loglik -10.000  change NA  r previous NA\n"), std::string::npos) << s;
  // The passes that ran (fewer than the control file's when a run converges).
  EXPECT_NE(s.find("done: 2 passes in 00:00, not converged (tolerance 0.001: last change 1.00e-02, r "
                   "previous 0.990000)\n"),
            std::string::npos)
      << s;
}

TEST(Progress, OnATerminalEachLineStartsByErasingTheLast) {
  std::FILE* f = std::tmpfile();
  StillClock clock;
  {
    Progress p(true, f, true, clock.now());
    p.begin_phase(1, "roll calls", 10);
    p.end_phase();
  }
  const std::string s = contents(f);
  std::fclose(f);
  EXPECT_EQ(s,
            "\r\033[Kpass 1/1  roll calls 0/10  elapsed 00:00\n"
            "\r\033[Kpass 1/1  roll calls 0/10  elapsed 00:00  done in 00:00\n");
}

// Off a terminal a phase shows a line at most every 10 s; the time left is
// the rest of the phase at its rate so far, plus the passes after this one
// at the length of the last finished pass.
TEST(Progress, LinesEveryTenSecondsWithTheTimeLeft) {
  std::FILE* f = std::tmpfile();
  StillClock clock;
  {
    Progress p(true, f, false, clock.now());
    p.set_passes(1, 3);
    p.begin_phase(1, "roll calls", 200);  // at 0 s
    clock.at(5);
    p.advance(50);  // within the interval: no line
    clock.at(10);
    p.advance(50);  // 100 done in 10 s: 100 more take 10 s
    clock.at(12);
    p.advance(10);  // the next line is due at 20 s
    clock.at(20);
    p.advance(10);  // 120 done in 20 s: 80 more take 13.3 s
    clock.at(25);
    p.end_phase();  // 80 more at 120 in 25 s: 16.7 s
    clock.at(40);
    p.begin_phase(2, "roll calls", 200);  // pass 1 took 40 s: one more pass after this one
    clock.at(50);
    p.advance(100);  // 10 s for the rest of this phase, 40 s for pass 3
    clock.at(3725);
    p.finish(2);
  }
  const std::string s = contents(f);
  std::fclose(f);
  EXPECT_EQ(s,
            "pass 1/3  roll calls 0/200  elapsed 00:00\n"
            "pass 1/3  roll calls 100/200  elapsed 00:10  left ~00:10\n"
            "pass 1/3  roll calls 120/200  elapsed 00:20  left ~00:13\n"
            "pass 1/3  roll calls 120/200  elapsed 00:25  left ~00:17  done in 00:25\n"
            "pass 2/3  roll calls 0/200  elapsed 00:40  left ~00:40\n"
            "pass 2/3  roll calls 100/200  elapsed 00:50  left ~00:50\n"
            "done: 2 passes in 1:02:05\n");
}

// On a terminal the line is rewritten in place every second and the phase's
// last line ends it.
TEST(Progress, OnATerminalEverySecondInPlace) {
  std::FILE* f = std::tmpfile();
  StillClock clock;
  {
    Progress p(true, f, true, clock.now());
    p.begin_phase(1, "legislators", 4);
    clock.at(0.5);
    p.advance();  // within the second: nothing
    clock.at(1);
    p.advance();
    clock.at(2);
    p.end_phase();
  }
  const std::string s = contents(f);
  std::fclose(f);
  EXPECT_EQ(s,
            "\r\033[Kpass 1/1  legislators 0/4  elapsed 00:00\n"
            "\r\033[Kpass 1/1  legislators 2/4  elapsed 00:01  left ~00:01"
            "\r\033[Kpass 1/1  legislators 2/4  elapsed 00:02  left ~00:02  done in 00:02\n");
}

TEST(Progress, QuietWritesNothing) {
  std::FILE* f = std::tmpfile();
  {
    Progress p(false, f, false);
    p.begin_phase(1, "roll calls", 10);
    p.advance(10);
    p.end_phase();
    p.note("a note");
    p.finish(1, "converged");
  }
  EXPECT_EQ(contents(f), "");
  std::fclose(f);
}
}  // namespace
}  // namespace kestal
