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
  EXPECT_EXIT(
      {
        InFile in;
        std::string line;
        if (!in.open(p) || !in.next(line) || !in.next(line) || line.size() != kMaxLine) std::exit(9);
        in.next(line);
        std::exit(0);
      },
      ::testing::ExitedWithCode(2), "^kestal: .*long\\.dat, line 3: the line is longer than 65536 bytes");
  EXPECT_EXIT(
      {
        InFile in;
        std::string line;
        if (!in.open("/dev/zero")) std::exit(9);
        in.next(line);
        std::exit(0);
      },
      ::testing::ExitedWithCode(2), "^kestal: /dev/zero, line 1: the line is longer");
  // Reading the process's own memory at offset 0 fails with EIO.
  EXPECT_EXIT(
      {
        InFile in;
        std::string line;
        if (!in.open("/proc/self/mem")) std::exit(9);
        in.next(line);
        std::exit(0);
      },
      ::testing::ExitedWithCode(2), "^kestal: cannot read /proc/self/mem after line 0: Input/output error\n$");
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

TEST_F(TempDir, StopFlushesFilesAndExitsOne) {
  const std::string p = path("KESTL21.DAT");
  EXPECT_EXIT(
      {
        files.log.open(p);
        files.log.line(" RUN LOG LINE");
        stop(" MAJOR ERROR     3");
      },
      ::testing::ExitedWithCode(1), "^kestal: MAJOR ERROR     3\n$");
  EXPECT_EQ(slurp(p), " RUN LOG LINE\n");
}

TEST_F(TempDir, FailWritesStderrFlushesAndExitsTwo) {
  const std::string p = path("KESTL26.DAT");
  EXPECT_EXIT(
      {
        files.path.open(p);
        files.path.line("kept");
        fail("cannot open channel 20 file LEGIS.DAT");
      },
      ::testing::ExitedWithCode(2), "^kestal: cannot open channel 20 file LEGIS\\.DAT\n$");
  EXPECT_EQ(slurp(p), "kept\n");
}

// A run log that is a file says in its last line that the run did not finish.
TEST_F(TempDir, FailEndsTheRunLogWithTheReason) {
  const std::string p = path("KESTL21.DAT");
  EXPECT_EXIT(
      {
        files.log.open_memory();
        files.log.line(" KEPT IN MEMORY");
        files.log.open_keeping_text(p);
        files.log.line(" WRITTEN AFTER");
        fail("cannot write KESTL28.DAT: No space left on device");
      },
      ::testing::ExitedWithCode(2), "");
  EXPECT_EQ(slurp(p),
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
