// The number of threads never shows in the output: every result file, the
// run log, fort.27, the console and the exit status of a run come out the
// same at every thread count, for a finished run and for one that stops; and
// two runs in one process give the files of two processes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "codec/control_file.hpp"
#include "driver/driver.hpp"
#include "support/fixture.hpp"

namespace kestal {
namespace {

using testing::read_file;
using testing::TempDir;
namespace fs = std::filesystem;

// Every file of a directory by name, the time-of-day lines of the run log
// and the console blanked (they are the only lines that differ between runs).
std::map<std::string, std::string> outputs(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    std::string text = read_file(e.path());
    if (name == "KESTL21.DAT" || name == "console.out") {
      std::string masked;
      std::size_t p = 0;
      while (p < text.size()) {
        std::size_t q = text.find('\n', p);
        if (q == std::string::npos) q = text.size();
        std::string line = text.substr(p, q - p);
        if (line.rfind("                      ", 0) == 0 || line.rfind(" ELAPSED TIME OF JOB", 0) == 0)
          line = "<time of day>";
        masked += line + "\n";
        p = q + 1;
      }
      text = masked;
    }
    if (name == "run.json") {
      // What differs by intent: the threads, the command, the directory, the
      // times and (a run inside a test) the build; everything else (passes,
      // convergence, status) may not.
      nlohmann::json j = nlohmann::json::parse(text);
      for (const char* key : {"threads", "command", "directory", "started", "ended", "version", "commit"})
        j.erase(key);
      text = j.dump();
    }
    out[name] = text;
  }
  return out;
}

// The shipped example in a fresh directory, `passes` passes, in `dims`
// dimensions.
void example_in(const fs::path& dir, int dims, int passes) {
  const fs::path src = fs::path(KESTAL_SOURCE_DIR) / "examples";
  for (const auto& e : fs::directory_iterator(src))
    if (e.path().extension() == ".DAT") fs::copy_file(e.path(), dir / e.path().filename());
  const std::string line9 = kestal::codec::encode(kestal::codec::RunParameters{dims, 1, 101, 108, 1, passes});
  testing::replace_line(dir / "KESTALSTART.DAT", 9, line9);
  if (dims == 1) testing::replace_line(dir / "KESTALSTART.DAT", 10, "  5.0000");
}

int run_with_threads(const fs::path& dir, int threads) {
  const std::string cmd = "cd '" + dir.string() + "' && KESTAL_THREADS=" + std::to_string(threads) +
                          " '" KESTAL_BIN "' --quiet > console.out 2> console.err < /dev/null";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Runs the prepared directory at 1 thread and at each of `counts`, and
// compares everything each run leaves with the one-thread run.
void expect_same_at(void (*prepare)(const fs::path&), std::initializer_list<int> counts, int want_status) {
  TempDir one;
  prepare(one.path());
  ASSERT_EQ(run_with_threads(one.path(), 1), want_status) << read_file(one / "console.err");
  const auto want = outputs(one.path());
  for (int n : counts) {
    SCOPED_TRACE("threads " + std::to_string(n));
    TempDir dir;
    prepare(dir.path());
    EXPECT_EQ(run_with_threads(dir.path(), n), want_status);
    const auto got = outputs(dir.path());
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [name, text] : want) {
      const auto it = got.find(name);
      ASSERT_NE(it, got.end()) << name;
      EXPECT_TRUE(it->second == text) << name << " differs at " << n << " threads";
    }
  }
}

TEST(Threads, FinishedRunIsTheSameAtEveryCount) {
  expect_same_at([](const fs::path& d) { example_in(d, 2, 2); }, {2, 3, 8}, 0);
  expect_same_at([](const fs::path& d) { example_in(d, 1, 2); }, {2, 3, 8}, 0);
}

// A cast vote of the roll-call vote file that disagrees with the legislator
// vote file, in the middle of congress 105 (roll call 40, legislator 30):
// the run stops there with exactly the records before it.
TEST(Threads, StoppedRunIsTheSameAtEveryCount) {
  expect_same_at(
      [](const fs::path& d) {
        example_in(d, 2, 1);
        auto lines = testing::read_lines(d / "RCVOTES.DAT");
        std::string& l = lines[4 * 80 + 39];
        char& digit = l[9 + 30];
        digit = digit == '1' ? '6' : '1';
        std::string s;
        for (const auto& x : lines) s += x + "\n";
        testing::write_file(d / "RCVOTES.DAT", s);
      },
      {8}, 1);
}

// Two runs at the same time in one process, each in its own directory,
// write what two processes write.
TEST(Threads, TwoRunsInOneProcess) {
  TempDir a, b, pa, pb;
  for (const fs::path* d : {&a.path(), &pa.path()}) example_in(*d, 2, 1);
  for (const fs::path* d : {&b.path(), &pb.path()}) example_in(*d, 1, 1);
  ASSERT_EQ(run_with_threads(pa.path(), 2), 0);
  ASSERT_EQ(run_with_threads(pb.path(), 2), 0);
  int sa = -1, sb = -1;
  ::testing::internal::CaptureStdout();
  std::thread ta([&] {
    sa = run_program(RunOptions{.dir = a.path().string(),
                                .threads = 2,
                                .quiet = false,
                                .converge = 0,
                                .command = {},
                                .version = {},
                                .commit = {}});
  });
  std::thread tb([&] {
    sb = run_program(RunOptions{.dir = b.path().string(),
                                .threads = 3,
                                .quiet = false,
                                .converge = 0,
                                .command = {},
                                .version = {},
                                .commit = {}});
  });
  ta.join();
  tb.join();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(sa, 0);
  EXPECT_EQ(sb, 0);
  for (const auto& [dir, proc] : {std::pair{&a, &pa}, std::pair{&b, &pb}}) {
    auto want = outputs(proc->path());
    auto got = outputs(dir->path());
    for (const char* console : {"console.out", "console.err"}) want.erase(console);
    EXPECT_EQ(got.size(), want.size());
    for (const auto& [name, text] : want) EXPECT_TRUE(got[name] == text) << name;
  }
}

}  // namespace
}  // namespace kestal
