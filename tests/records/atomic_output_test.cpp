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
#include "records/files.hpp"
#include "records/interrupt.hpp"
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

// A directory written beside its target replaces it whole; one that cannot
// be put in place leaves the earlier one as it was, and no temporary.
TEST(ReplaceDirectory, ReplacesWholeOrLeavesTheEarlierOne) {
  testing::TempDir dir;
  fs::create_directories(dir / "replicate-1");
  write_file(dir / "replicate-1" / "replicate.txt", "old\n");
  fs::create_directories(dir / ".staged");
  write_file(dir / ".staged" / "replicate.txt", "new\n");
  std::string error;
  ASSERT_EQ(replace_directory(dir / ".staged", dir / "replicate-1", error), 0) << error;
  EXPECT_EQ(entries(dir.path()), (std::map<std::string, std::string>{{"replicate-1", "<dir>"}}));
  EXPECT_EQ(read_file(dir / "replicate-1" / "replicate.txt"), "new\n");
  // A staged directory that is not there: the earlier one stays.
  EXPECT_EQ(replace_directory(dir / ".gone", dir / "replicate-1", error), ENOENT);
  EXPECT_EQ(error, "cannot write " + (dir / ".gone").string() + ": No such file or directory");
  EXPECT_EQ(entries(dir.path()), (std::map<std::string, std::string>{{"replicate-1", "<dir>"}}));
  EXPECT_EQ(read_file(dir / "replicate-1" / "replicate.txt"), "new\n");
}

// The temporary is the process's own (two commands writing one file at once
// do not write into each other's), beside its target.
TEST(AtomicOutput, TheTemporaryIsBesideTheTargetAndThisProcesssOwn) {
  testing::TempDir dir;
  AtomicOutput a(dir / "report.html");
  EXPECT_EQ(a.temporary(), dir / (".report.html." + std::to_string(::getpid()) + ".tmp"));
  EXPECT_TRUE(fs::exists(a.temporary()));
  EXPECT_EQ(temporary_beside(fs::path("run.json"), ".tmp"),
            fs::path(".run.json." + std::to_string(::getpid()) + ".tmp"));
}

// OutFile's destructor only discards: the text written before stays, what
// was not yet written is dropped, and nothing is reported; close() is the
// commit that writes the rest.
TEST(OutFileEnd, TheDestructorDiscardsAndCloseCommits) {
  testing::TempDir dir;
  {
    OutFile f;
    ASSERT_TRUE(f.open((dir / "KESTL26.DAT").string()));
    f.line("FLUSHED");
    f.flush();
    f.line("NOT YET WRITTEN");
  }
  EXPECT_EQ(read_file(dir / "KESTL26.DAT"), "FLUSHED\n");
  OutFile f;
  ASSERT_TRUE(f.open((dir / "KESTL28.DAT").string()));
  f.line("WRITTEN AT THE CLOSE");
  f.write("AND BYTES AS THEY ARE\n");
  f.close();
  EXPECT_EQ(read_file(dir / "KESTL28.DAT"), "WRITTEN AT THE CLOSE\nAND BYTES AS THEY ARE\n");
}

// The one signal hold, in a process of its own: without the program's
// handlers a signal waits for the hold's end (then ends the process as it
// would have); with them, the first is noted at once and a second waits for
// the end of the last hold, which then ends the process with 128 + signal.
TEST(SignalsHeld, NoSignalEndsTheProcessInsideAHold) {
  const auto child = [](const auto& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int st = 0;
    waitpid(pid, &st, 0);
    return st;
  };
  // Without handlers: held, then the default action (the process ends by it)
  // once the hold is gone; the work inside the hold finished first.
  testing::TempDir dir;
  const fs::path done = dir / "done";
  int st = child([&] {
    {
      const SignalsHeld held;
      ::kill(::getpid(), SIGTERM);
      write_file(done, "finished inside the hold\n");
    }
    return 0;  // not reached: the held SIGTERM ends the process here
  });
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM) << st;
  EXPECT_EQ(read_file(done), "finished inside the hold\n");
  // With handlers: the first signal noted inside the hold, the process goes on.
  st = child([] {
    const InterruptHandling handling;
    {
      const SignalsHeld held;
      ::kill(::getpid(), SIGINT);
      if (interrupt_signal() != SIGINT) return 3;
    }
    return 0;
  });
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  // With handlers, a second signal: deferred to the end of the last of two
  // nested holds, which ends the process with 128 + SIGINT.
  fs::remove(done);
  st = child([&] {
    const InterruptHandling handling;
    {
      const SignalsHeld outer;
      {
        const SignalsHeld inner;
        ::kill(::getpid(), SIGINT);
        ::kill(::getpid(), SIGINT);
      }
      write_file(done, "the outer hold finished\n");
    }
    return 0;  // not reached
  });
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 128 + SIGINT) << st;
  EXPECT_EQ(read_file(done), "the outer hold finished\n");
}

}  // namespace
}  // namespace kestal
