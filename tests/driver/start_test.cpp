// Start-up and the environment, run through the program: a start that fails
// leaves every file as it was (the previous results, the inputs); a result
// file may not be an input file or another result file; closed standard
// descriptors, a console whose reader has gone and write errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/fixture.hpp"
#include "support/text_match.hpp"

namespace kestal {
namespace {

namespace fs = std::filesystem;
using testing::Fixture;
using testing::read_file;
using testing::read_lines;
using testing::replace_line;
using testing::RunResult;
using testing::TempDir;
using testing::write_file;

const char* const kResults[] = {"KESTL21.DAT", "KESTL26.DAT",  "KESTL28.DAT",   "KESTL29.DAT",
                                "KESTL40.DAT", "RCRESULT.DAT", "LEGRESULT.DAT", "fort.27"};

// Every regular file of the directory but the console captures, by name.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name == "console.out" || name == "console.err" || !e.is_regular_file()) continue;
    files[name] = read_file(e.path());
  }
  return files;
}

// The result files of a finished run, the two time-of-day lines masked.
std::map<std::string, std::vector<std::string>> results_of(const TempDir& dir) {
  std::map<std::string, std::vector<std::string>> out;
  for (const char* name : kResults) {
    auto lines = read_lines(dir / name);
    for (auto& l : lines)
      if (testing::is_time_line(l)) l = "<time of day>";
    out[name] = lines;
  }
  return out;
}

Fixture small_run() {
  Fixture f = Fixture::small(2, 6, 5);
  f.npass2 = 1;
  return f;
}

struct FailedStart {
  const char* name;
  std::function<void(const TempDir&)> setup;
  int status;
  const char* message;  // searched in standard error (testing::wildcard_search)
};

void PrintTo(const FailedStart& c, std::ostream* os) { *os << c.name; }

class StartFails : public ::testing::TestWithParam<FailedStart> {};

// The previous run's result files are in place; the start fails; not a byte
// of any file has changed, and nothing was created in their place.
TEST_P(StartFails, LeavesEveryFileAsItWas) {
  const FailedStart& c = GetParam();
  TempDir dir;
  small_run().write(dir.path());
  for (const char* name : kResults) write_file(dir / name, std::string("PREVIOUS ") + name + "\n");
  c.setup(dir);
  const auto before = snapshot(dir);
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  EXPECT_EQ(r.status, c.status);
  EXPECT_TRUE(testing::wildcard_search(r.err, c.message)) << r.err;
  EXPECT_EQ(snapshot(dir), before);
}

void control_line(const TempDir& dir, int n, const std::string& text) {
  replace_line(dir / "KESTALSTART.DAT", n, text);
}

void make_directory(const TempDir& dir, const char* name) {
  fs::remove(dir / name);
  fs::create_directory(dir / name);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartFails,
    ::testing::Values(
        // Input that cannot be read, or read as it stands.
        FailedStart{"TypoInAnInputName", [](const TempDir& d) { control_line(d, 3, "LEGSTRAT.DAT"); }, 2,
                    "^kestal: cannot open the legislator file LEGSTRAT.DAT (channel 20)"},
        FailedStart{"InputIsADirectory", [](const TempDir& d) { make_directory(d, "CONGRESS.DAT"); }, 2,
                    "cannot open the congress table file CONGRESS.DAT"},
        FailedStart{"MalformedField",
                    [](const TempDir& d) {
                      replace_line(d / "LEGSTART.DAT", 2,
                                   "   1  1002  5 2 STATE    100 MEMBER2     ab.cde  0.000    0");
                    },
                    2, "LEGSTART.DAT, line 2, columns 41-47: malformed real field"},
        FailedStart{"MalformedParameter",
                    [](const TempDir& d) { control_line(d, 9, "    2    x    1    2    1    1"); }, 2,
                    "KESTALSTART.DAT, line 9, columns 6-10"},
        FailedStart{"MismatchOfIdentifyingCodes",
                    [](const TempDir& d) {
                      auto l = read_lines(d / "LEGVOTES.DAT")[2];
                      replace_line(d / "LEGVOTES.DAT", 3, l.replace(4, 6, "  1099"));
                    },
                    1, "^kestal: FATAL MISMATCH ON LEGISLATORS      3   1003   1099\n$"},
        FailedStart{"NoLegislatorRowInTheRange",
                    [](const TempDir& d) { control_line(d, 9, "    2    1    5    9    1    1"); }, 2,
                    "the congresses estimated, 5-9, hold no legislator row"},
        // Result files that cannot be created.
        FailedStart{"ResultIsADirectory", [](const TempDir& d) { make_directory(d, "LEGRESULT.DAT"); }, 2,
                    "^kestal: KESTALSTART.DAT, line 4: cannot create the legislator result file "
                    "LEGRESULT.DAT: it is a directory\n$"},
        FailedStart{"FixedResultIsADirectory", [](const TempDir& d) { make_directory(d, "KESTL28.DAT"); }, 2,
                    "^kestal: cannot create the roll-call estimate file KESTL28.DAT: it is a directory\n$"},
        FailedStart{"GradientTraceIsADirectory", [](const TempDir& d) { make_directory(d, "fort.27"); }, 2,
                    "cannot create the gradient trace file fort.27: it is a directory"},
        FailedStart{"ResultInAMissingDirectory", [](const TempDir& d) { control_line(d, 2, "nodir/RC.DAT"); },
                    2,
                    "KESTALSTART.DAT, line 2: cannot create the roll-call coordinate result file "
                    "nodir/RC.DAT: No such file or directory"},
        // A result file that is an input file or another result file.
        FailedStart{"ResultIsTheLegislatorFile", [](const TempDir& d) { control_line(d, 4, "LEGSTART.DAT"); },
                    2,
                    "^kestal: KESTALSTART.DAT, lines 3 and 4: the legislator result file LEGSTART.DAT "
                    "and the legislator file LEGSTART.DAT are one file; a result file must be neither "
                    "an input file nor another result file\n$"},
        FailedStart{"ResultIsTheRollCallVoteFile",
                    [](const TempDir& d) { control_line(d, 2, "RCVOTES.DAT"); }, 2,
                    "lines 2 and 7: the roll-call coordinate result file RCVOTES.DAT and the roll-call "
                    "vote file RCVOTES.DAT are one file"},
        FailedStart{"TwoResultsOneNewFile",
                    [](const TempDir& d) {
                      control_line(d, 2, "OUT.DAT");
                      control_line(d, 4, "./OUT.DAT");
                    },
                    2,
                    "lines 2 and 4: the roll-call coordinate result file OUT.DAT and the legislator "
                    "result file ./OUT.DAT are one file"},
        FailedStart{"TwoResultsOneExistingFile",
                    [](const TempDir& d) { control_line(d, 2, "LEGRESULT.DAT"); }, 2,
                    "lines 2 and 4: * are one file"},
        FailedStart{"ResultIsALinkToAnInput",
                    [](const TempDir& d) {
                      fs::create_symlink("LEGSTART.DAT", d / "LINK.DAT");
                      control_line(d, 4, "LINK.DAT");
                    },
                    2, "lines 3 and 4: the legislator result file LINK.DAT and the legislator file"},
        FailedStart{"DanglingLinkToAnotherResult",
                    [](const TempDir& d) {
                      fs::create_symlink("NEW.DAT", d / "LINK.DAT");
                      control_line(d, 2, "NEW.DAT");
                      control_line(d, 4, "LINK.DAT");
                    },
                    2, "lines 2 and 4: * are one file"},
        FailedStart{"ResultIsTheRunLog", [](const TempDir& d) { control_line(d, 2, "KESTL21.DAT"); }, 2,
                    "KESTALSTART.DAT, line 2: the roll-call coordinate result file KESTL21.DAT and "
                    "the run log KESTL21.DAT are one file"},
        FailedStart{"InputIsAFixedResult",
                    [](const TempDir& d) {
                      fs::rename(d / "CONGRESS.DAT", d / "KESTL28.DAT");
                      control_line(d, 5, "KESTL28.DAT");
                    },
                    2,
                    "line 5: the roll-call estimate file KESTL28.DAT and the congress table file "
                    "KESTL28.DAT are one file"},
        FailedStart{"ResultIsTheControlFile", [](const TempDir& d) { control_line(d, 4, "KESTALSTART.DAT"); },
                    2, "line 4: the legislator result file KESTALSTART.DAT and the control file"},
        FailedStart{"GradientTraceIsALinkToAnInput",
                    [](const TempDir& d) {
                      fs::remove(d / "fort.27");
                      fs::create_symlink("LEGVOTES.DAT", d / "fort.27");
                    },
                    2,
                    "line 6: the gradient trace file fort.27 and the legislator vote file LEGVOTES.DAT "
                    "are one file"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Writing twice to a character device destroys nothing: /dev/null may take
// both named results.
TEST(Start, TwoResultsOnDevNullRun) {
  TempDir dir;
  small_run().write(dir.path());
  control_line(dir, 2, "/dev/null");
  control_line(dir, 4, "/dev/null");
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(read_file(dir / "KESTL28.DAT").empty());
}

// A reference run of the small fixture, for the runs in odd surroundings.
std::map<std::string, std::vector<std::string>> reference_results() {
  TempDir dir;
  small_run().write(dir.path());
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  EXPECT_EQ(r.status, 0) << r.err;
  return results_of(dir);
}

struct ClosedDescriptors {
  const char* name;
  const char* redirections;  // shell redirections that close them
};

class ClosedStandardDescriptors : public ::testing::TestWithParam<ClosedDescriptors> {};

// Started with standard descriptors closed, the run writes every result file
// as usual: no file takes the place of the console or of standard error.
TEST_P(ClosedStandardDescriptors, ResultFilesAsUsual) {
  TempDir dir;
  small_run().write(dir.path());
  const std::string cmd = "cd '" + dir.path().string() + "' && '" KESTAL_BIN "' " + GetParam().redirections;
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 0);
  EXPECT_EQ(results_of(dir), reference_results());
}

INSTANTIATE_TEST_SUITE_P(Table, ClosedStandardDescriptors,
                         ::testing::Values(ClosedDescriptors{"Stdout", "< /dev/null >&- 2>/dev/null"},
                                           ClosedDescriptors{"All", "<&- >&- 2>&-"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// kestal | head -1, at its worst: the console is a pipe whose reader is gone
// before the first write. The run goes on and writes every result file.
TEST(Start, ConsoleWithoutReaderDoesNotStopTheRun) {
  TempDir dir;
  small_run().write(dir.path());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);  // no reader, ever
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);  // as a shell starts it
    dup2(fds[1], 1);
    close(fds[1]);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    const int err = open("console.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    execl(KESTAL_BIN, KESTAL_BIN, "--quiet", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  int rc = 0;
  ASSERT_EQ(waitpid(pid, &rc, 0), pid);
  ASSERT_TRUE(WIFEXITED(rc)) << "killed by signal " << WTERMSIG(rc);
  EXPECT_EQ(WEXITSTATUS(rc), 0);
  EXPECT_EQ(read_file(dir / "console.err"),
            "kestal: warning: cannot write the console (standard output): Broken pipe; the run goes on "
            "without it\n");
  EXPECT_EQ(results_of(dir), reference_results());
}

// A write error names the system's reason, and the run log's last line says
// the run did not finish when the log itself can still be written.
TEST(Start, WriteErrorGivesTheReasonAndTheLogSaysTheRunDidNotFinish) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> setup;
    std::string message;
    bool log_written;
  };
  const Case cases[] = {
      {"legislator result file", [](const TempDir& d) { control_line(d, 4, "/dev/full"); },
       "cannot write /dev/full: No space left on device", true},
      {"run log", [](const TempDir& d) { fs::create_symlink("/dev/full", d / "KESTL21.DAT"); },
       "cannot write KESTL21.DAT: No space left on device", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    small_run().write(dir.path());
    c.setup(dir);
    const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kestal: " + c.message + "\n");
    if (c.log_written) {
      const auto log = read_lines(dir / "KESTL21.DAT");
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back(), " THE RUN DID NOT FINISH: " + c.message);
    }
  }
}

}  // namespace
}  // namespace kestal
