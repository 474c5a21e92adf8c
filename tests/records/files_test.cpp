// OutFile, InFile and the stop paths: line ends, replacement of an existing
// result file, and that a stop leaves every file with what was written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/records.hpp"
#include "support/stops.hpp"

namespace kestal {
namespace {

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kestal_records_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    for (const std::string& p : made_) std::remove(p.c_str());
    rmdir(dir_.c_str());
  }
  std::string path(const std::string& name) {
    made_.push_back(dir_ + "/" + name);
    return made_.back();
  }
  static void put(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir_;
  std::vector<std::string> made_;
};

TEST(OutFileMemory, CollectsLinesWithLf) {
  OutFile f;
  EXPECT_FALSE(f.is_open());
  f.line("dropped while closed");
  f.open_memory();
  f.line("  1   12  0.250");
  f.line("first\nsecond");
  f.line("");
  f.close();
  EXPECT_EQ(f.text(), "  1   12  0.250\nfirst\nsecond\n\n");
}

TEST_F(TempDir, OutFileReplacesAndFlushes) {
  const std::string p = path("KESTL28.DAT");
  put(p, "old content that must disappear\n");
  OutFile f;
  ASSERT_TRUE(f.open(p));
  EXPECT_EQ(f.name(), p);
  f.line("a");
  f.flush();
  EXPECT_EQ(slurp(p), "a\n");
  // More than one write block, to cross the internal buffer boundary.
  const std::string row(99, 'x');
  for (int k = 0; k < 20000; ++k) f.line(row);
  f.close();
  const std::string text = slurp(p);
  EXPECT_EQ(text.size(), 2u + 20000u * 100u);
  EXPECT_EQ(text.substr(text.size() - 3), "xx\n");
}

TEST_F(TempDir, OutFileOpenFailsInMissingDirectory) {
  OutFile f;
  EXPECT_FALSE(f.open(dir_ + "/no/such/dir/file"));
  EXPECT_FALSE(f.is_open());
}

TEST_F(TempDir, InFileCrlfAndNoFinalNewline) {
  const std::string p = path("in.dat");
  std::string longline(5000, '7');
  put(p, "ab\r\ncd\n\n" + longline + "\r\nlast");
  InFile in;
  ASSERT_TRUE(in.open(p));
  std::vector<std::string> lines;
  std::string line;
  while (in.next(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cd", "", longline, "last"}));
  EXPECT_EQ(in.line_no(), 5);
  EXPECT_EQ(in.where().file, p);
  EXPECT_FALSE(in.next(line));
}

TEST_F(TempDir, InFileEmptyMissingAndDirectory) {
  const std::string p = path("empty.dat");
  put(p, "");
  InFile in;
  ASSERT_TRUE(in.open(p));
  std::string line;
  EXPECT_FALSE(in.next(line));
  EXPECT_EQ(in.line_no(), 0);
  InFile missing;
  EXPECT_FALSE(missing.open(dir_ + "/absent.dat"));
  EXPECT_FALSE(missing.next(line));
  InFile dir;
  EXPECT_FALSE(dir.open(dir_));
}

// A line without end (a device, a binary file) stops at a bound no record
// needs, and a read error is never taken for the end of the file.
TEST_F(TempDir, InFileBoundsALineAndStopsOnAReadError) {
  const std::string p = path("long.dat");
  put(p, "first\n" + std::string(kMaxLine, '1') + "\n" + std::string(kMaxLine + 1, '2') + "\n");
  {
    InFile in;
    std::string line;
    ASSERT_TRUE(in.open(p));
    ASSERT_TRUE(in.next(line));
    ASSERT_TRUE(in.next(line));
    EXPECT_EQ(line.size(), kMaxLine);
    EXPECT_TRUE(testing::stops_with([&] { in.next(line); }, 2,
                                    "long.dat, line 3: the line is longer than 65536 bytes"));
  }
  {
    InFile in;
    std::string line;
    ASSERT_TRUE(in.open("/dev/zero"));
    EXPECT_TRUE(testing::stops_with([&] { in.next(line); }, 2, "/dev/zero, line 1: the line is longer"));
  }
  // Reading the process's own memory at offset 0 fails with EIO.
  {
    InFile in;
    std::string line;
    ASSERT_TRUE(in.open("/proc/self/mem"));
    EXPECT_TRUE(testing::stops_with([&] { in.next(line); }, 2,
                                    "cannot read /proc/self/mem after line 0: Input/output error"));
  }
}

TEST_F(TempDir, InFileReadsNulBytesAsBytes) {
  const std::string p = path("nul.dat");
  put(p, std::string("a\0b\n\0\n", 6));
  InFile in;
  ASSERT_TRUE(in.open(p));
  std::string line;
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, std::string("a\0b", 3));
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, std::string(1, '\0'));
  EXPECT_FALSE(in.next(line));
}

// A stop unwinds to the run's entry, which writes the console line (and,
// without its leading blanks, on standard error), flushes every file and
// gives status 1.
TEST_F(TempDir, StopFlushesFilesAndGivesOne) {
  const std::string p = path("KESTL21.DAT");
  Files files;
  files.console.open_memory();
  files.log.open(p);
  files.log.line(" RUN LOG LINE");
  ::testing::internal::CaptureStderr();
  try {
    stop(" MAJOR ERROR     3");
    FAIL() << "stop returned";
  } catch (const Stop& s) {
    EXPECT_EQ(finish_stopped(s, files), 1);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kestal: MAJOR ERROR     3\n");
  EXPECT_EQ(files.console.text(), " MAJOR ERROR     3\n");
  EXPECT_EQ(slurp(p), " RUN LOG LINE\n");
}

TEST_F(TempDir, FailWritesStderrFlushesAndGivesTwo) {
  const std::string p = path("KESTL26.DAT");
  Files files;
  files.path.open(p);
  files.path.line("kept");
  ::testing::internal::CaptureStderr();
  try {
    fail("cannot open channel 20 file LEGIS.DAT");
    FAIL() << "fail returned";
  } catch (const Stop& s) {
    EXPECT_EQ(finish_stopped(s, files), 2);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kestal: cannot open channel 20 file LEGIS.DAT\n");
  EXPECT_EQ(slurp(p), "kept\n");
}

// The one error type is a std::exception: code that knows only the standard
// type (a thread pool, a library callback) still sees the message, and the
// catcher the status.
TEST(Stop, IsAStandardExceptionWithItsStatus) {
  const struct {
    void (*raise)();
    int status;
    const char* text;
  } cases[] = {
      {[] { stop(" MAJOR ERROR     3"); }, 1, " MAJOR ERROR     3"},
      {[] { fail("LEGIS.DAT, line 2: malformed"); }, 2, "LEGIS.DAT, line 2: malformed"},
      {[] { throw Stop("bad table"); }, 2, "bad table"},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << "did not throw";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.text);
      const Stop* s = dynamic_cast<const Stop*>(&e);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->status(), c.status);
    }
  }
}

// A run's sink holds its warnings for its caller when given a list, and
// writes them to standard error otherwise.
TEST(Warn, ASinkHoldsOrWrites) {
  std::vector<std::string> held;
  ::testing::internal::CaptureStderr();
  const WarningSink holding(&held);
  holding("first");
  holding("second");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(held, (std::vector<std::string>{"first", "second"}));

  ::testing::internal::CaptureStderr();
  const WarningSink plain;
  plain("third");
  warn("fourth");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kestal: warning: third\nkestal: warning: fourth\n");
  EXPECT_EQ(held.size(), 2u);
}

// A run log that is a file says in its last line that the run did not finish.
TEST_F(TempDir, FailEndsTheRunLogWithTheReason) {
  const std::string p = path("KESTL21.DAT");
  Files files;
  files.log.open_memory();
  files.log.line(" KEPT IN MEMORY");
  files.log.open_keeping_text(p);
  files.log.line(" WRITTEN AFTER");
  ::testing::internal::CaptureStderr();
  try {
    fail("cannot write KESTL28.DAT: No space left on device");
  } catch (const Stop& s) {
    EXPECT_EQ(finish_stopped(s, files), 2);
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(
      slurp(p),
      " KEPT IN MEMORY\n WRITTEN AFTER\n THE RUN DID NOT FINISH: cannot write KESTL28.DAT: No space left "
      "on device\n");
}

TEST(Warn, GoesToStderr) {
  ::testing::internal::CaptureStderr();
  warn("negative variance");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kestal: warning: negative variance\n");
}

}  // namespace
}  // namespace kestal
