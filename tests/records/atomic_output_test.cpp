// Files replaced whole, and sets of files replaced together: a failure at
// any step (the temporary cannot be created, a write, a rename) leaves every
// target as it was and no temporary behind.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>

#include "records/atomic_output.hpp"
#include "support/fixture.hpp"

namespace kestal {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Every entry of `dir` (name -> bytes; a directory as "<dir>").
std::map<std::string, std::string> entries(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    out[e.path().filename().string()] = e.is_directory() ? "<dir>" : read_file(e.path());
  return out;
}

TEST(AtomicOutput, CommitReplacesAndDiscardingLeavesTheTarget) {
  testing::TempDir dir;
  write_file(dir / "a.csv", "old\n");
  {
    AtomicOutput out(dir / "a.csv");
    out.write("new ");
    out.write("text\n");
    EXPECT_EQ(read_file(dir / "a.csv"), "old\n");  // nothing replaced before the commit
    EXPECT_EQ(out.commit(), 0) << out.error();
  }
  EXPECT_EQ(entries(dir.path()), (std::map<std::string, std::string>{{"a.csv", "new text\n"}}));
  {
    AtomicOutput out(dir / "a.csv");
    out.write("never committed\n");
  }
  EXPECT_EQ(entries(dir.path()), (std::map<std::string, std::string>{{"a.csv", "new text\n"}}));
  // A directory that does not exist: the failure is a status and a message.
  AtomicOutput nowhere(dir / "no" / "b.csv");
  nowhere.write("x");
  EXPECT_EQ(nowhere.commit(), ENOENT);
  EXPECT_EQ(nowhere.error(),
            "cannot create " + (dir / "no" / "b.csv").string() + ": No such file or directory");
}

// The renames of a set: one that fails (its target is a directory) puts the
// files renamed before it back, removes the one that was new, and leaves no
// temporary or kept file.
TEST(AtomicOutputSet, AFailedRenamePutsTheSetBack) {
  testing::TempDir dir;
  write_file(dir / "a.csv", "old a\n");
  write_file(dir / "c.csv", "old c\n");
  fs::create_directory(dir / "d.csv");
  write_file(dir / "d.csv" / "x", "in the way\n");
  const auto before = entries(dir.path());
  {
    AtomicOutputSet set;
    for (const char* n : {"a.csv", "b.csv", "c.csv", "d.csv"})
      set.add(dir / n).write(std::string("new ") + n);
    EXPECT_EQ(set.commit(), EISDIR);
    EXPECT_EQ(set.error(), "cannot replace " + (dir / "d.csv").string() + ": Is a directory") << set.error();
  }
  EXPECT_EQ(entries(dir.path()), before);
  fs::remove_all(dir / "d.csv");
  AtomicOutputSet set;
  for (const char* n : {"a.csv", "b.csv", "c.csv", "d.csv"}) set.add(dir / n).write(std::string("new ") + n);
  EXPECT_EQ(set.commit(), 0) << set.error();
  EXPECT_EQ(
      entries(dir.path()),
      (std::map<std::string, std::string>{
          {"a.csv", "new a.csv"}, {"b.csv", "new b.csv"}, {"c.csv", "new c.csv"}, {"d.csv", "new d.csv"}}));
}

// A file size limit (a full disk stands for it; SIGXFSZ ignored so that the
// write fails) on the last file of the set: none replaced, no temporary.
TEST(AtomicOutputSet, AWriteBeyondTheSizeLimitReplacesNone) {
  testing::TempDir dir;
  write_file(dir / "a.csv", "old a\n");
  write_file(dir / "b.csv", "old b\n");
  const auto before = entries(dir.path());
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    bool ok = false;
    {
      AtomicOutputSet set;
      set.add(dir / "a.csv").write("small\n");
      set.add(dir / "b.csv").write(std::string(8192, 'x'));
      ok = set.commit() == EFBIG &&
           set.error() == "cannot write " + (dir / "b.csv").string() + ": File too large";
    }  // the set's temporaries discarded here
    _exit(ok ? 0 : 1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  const auto after = entries(dir.path());
  EXPECT_TRUE(after == before) << after.size() << " entries";
}

}  // namespace
}  // namespace kestal
