// Progress lines: their text, plain lines off a terminal and lines rewritten
// in place on one, and nothing when off.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "progress/progress.hpp"

namespace kestal {
namespace {

// What a Progress wrote into a temporary file.
std::string contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

TEST(Progress, ClockText) {
  const struct {
    double s;
    const char* text;
  } cases[] = {{0, "00:00"}, {65.4, "01:05"}, {599.6, "10:00"}, {3661, "1:01:01"}, {-3, "00:00"}};
  for (const auto& c : cases) EXPECT_EQ(Progress::clock_text(c.s), c.text) << c.s;
}

TEST(Progress, PlainLinesOffATerminal) {
  std::FILE* f = std::tmpfile();
  {
    Progress p(true, f, false);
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
  {
    Progress p(true, f, true);
    p.begin_phase(1, "roll calls", 10);
    p.end_phase();
  }
  const std::string s = contents(f);
  std::fclose(f);
  EXPECT_EQ(s,
            "\r\033[Kpass 1/1  roll calls 0/10  elapsed 00:00\n"
            "\r\033[Kpass 1/1  roll calls 0/10  elapsed 00:00  done in 00:00\n");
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
