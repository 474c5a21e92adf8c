// A run meets the world: SIGINT and SIGTERM at known points of a real
// process, a second run in the same directory, a disk that fills while a CSV
// file is written. Each ends with whole records, a run log that says the run
// did not finish, no temporary file, the four CSV files of one pass, and
// its exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/child.hpp"
#include "support/fixture.hpp"
#include "support/sanitized.hpp"
#include "support/text_match.hpp"

namespace kestal {
namespace {

using testing::Child;
using testing::Fixture;
using testing::read_file;
using testing::read_lines;
using testing::TempDir;
namespace fs = std::filesystem;

// The values of column `name` of a CSV file.
std::set<std::string> column_values(const fs::path& file, const std::string& name) {
  const std::vector<std::string> lines = read_lines(file);
  std::set<std::string> out;
  if (lines.empty()) return out;
  std::size_t col = 0;
  for (std::size_t b = 0, q = 0;; ++q) {
    const std::size_t e = lines[0].find(',', b);
    if (lines[0].substr(b, e - b) == name) {
      col = q;
      break;
    }
    if (e == std::string::npos) return out;
    b = e + 1;
  }
  for (std::size_t r = 1; r < lines.size(); ++r) {
    std::size_t b = 0;
    for (std::size_t q = 0; q < col; ++q) b = lines[r].find(',', b) + 1;
    out.insert(lines[r].substr(b, lines[r].find(',', b) - b));
  }
  return out;
}

// The shape a stopped run leaves: every file ends with a whole record, no
// temporary file, and the four CSV files hold pass `pass` (fit.csv: up to it).
void expect_whole_results(const fs::path& dir, int pass) {
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    EXPECT_FALSE(name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) << name;
    if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".DAT") == 0 || name == "fort.27")) {
      const std::string text = read_file(e.path());
      EXPECT_TRUE(text.empty() || text.back() == '\n') << name << " ends inside a record";
    }
  }
  const std::string p = std::to_string(pass);
  for (const char* f : {"legislators.csv", "paths.csv", "rollcalls.csv"})
    EXPECT_EQ(column_values(dir / f, "pass"), std::set<std::string>{p}) << f;
  EXPECT_EQ(*column_values(dir / "fit.csv", "pass").rbegin(), p);
}

Fixture three_passes() {
  Fixture f = Fixture::small(3, 10, 8);
  f.npass2 = 3;
  return f;
}

// A signal at a known point: the first one stops the run at the next safe
// point; a second one ends it at once, but never between the four renames.
TEST(Interrupt, ASignalStopsTheRunWithWholeResults) {
  const struct Case {
    const char* name;
    const char* point;
    int sig, count, status;
    int csv_pass;         // the pass the four CSV files hold afterwards
    bool did_not_finish;  // the run log's last line says so
  } cases[] = {
      {"int before pass 2", "pass-2", SIGINT, 1, 130, 1, true},
      {"term before pass 2", "pass-2", SIGTERM, 1, 143, 1, true},
      {"int at the first roll call of pass 2", "rollcalls-2", SIGINT, 1, 130, 1, true},
      {"int between the renames of pass 2", "renames-2", SIGINT, 1, 130, 2, true},
      {"two ints between the renames of pass 1", "renames-1", SIGINT, 2, 130, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    three_passes().write(dir.path());
    Child run(dir.path(), c.point);
    ASSERT_TRUE(run.reached()) << "the run ended before " << c.point;
    for (int k = 0; k < c.count; ++k) {
      run.signal(c.sig);
      run.delivered(c.sig);  // a second one sent before would merge with it
    }
    EXPECT_EQ(run.wait(), c.status);
    const std::vector<std::string> log = read_lines(dir / "KESTL21.DAT");
    ASSERT_FALSE(log.empty());
    if (c.did_not_finish) {
      EXPECT_EQ(log.back(), " THE RUN DID NOT FINISH: interrupted");
      EXPECT_TRUE(testing::wildcard_search(
          read_file(dir / "console.err"),
          std::string("kestal: interrupted by ") + (c.sig == SIGINT ? "SIGINT" : "SIGTERM")))
          << read_file(dir / "console.err");
    } else {
      EXPECT_TRUE(testing::wildcard_search(read_file(dir / "console.err"), "interrupted again; ending now"));
    }
    expect_whole_results(dir.path(), c.csv_pass);
    // The run's record says how it ended (a run ended at once cannot).
    if (c.did_not_finish) {
      const std::string record = read_file(dir / "run.json");
      EXPECT_TRUE(testing::wildcard_search(record, "\"status\": \"interrupted\"")) << record;
      EXPECT_TRUE(testing::wildcard_search(record, "\"exit_status\": " + std::to_string(c.status))) << record;
      EXPECT_TRUE(testing::wildcard_search(record, std::string("\"message\": \"interrupted by ") +
                                                       (c.sig == SIGINT ? "SIGINT" : "SIGTERM") +
                                                       "; the results hold what was finished before it\""))
          << record;
    }
  }
}

// Two runs in one directory: the second stops at once, naming the
// directory, and changes nothing; the first finishes as if alone.
TEST(RunLock, ASecondRunInTheSameDirectoryStopsAtOnce) {
  TempDir dir, alone, elsewhere;
  three_passes().write(dir.path());
  three_passes().write(alone.path());
  Child first(dir.path(), "rollcalls-2");
  ASSERT_TRUE(first.reached()) << "the run ended before its second pass";
  std::map<std::string, std::string> before;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.is_regular_file()) before[e.path().filename().string()] = read_file(e.path());
  // A second run from inside the directory and from elsewhere with `run
  // DIR`; a forced import into it and new start coordinates for it, which
  // would replace the input the run reads and remove what it writes.
  const std::string quoted = "'" + dir.path().string() + "'";
  const std::string csv = std::string(KESTAL_SOURCE_DIR) + "/examples/csv/";
  const std::pair<fs::path, std::string> commands[] = {
      {dir.path(), "--quiet"},
      {elsewhere.path(), "run " + quoted + " --quiet"},
      {elsewhere.path(), "import --members '" + csv + "members.csv' --votes '" + csv +
                             "votes.csv.gz' --out " + quoted + " --force"},
      {elsewhere.path(), "start " + quoted},
  };
  for (const auto& [from, args] : commands) {
    SCOPED_TRACE(args);
    const std::string cmd = "cd '" + from.string() + "' && '" + KESTAL_BIN + "' " + args + " > '" +
                            (elsewhere / "out").string() + "' 2> '" + (elsewhere / "err").string() + "'";
    const int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << rc;
    const std::string err = read_file(elsewhere / "err");
    EXPECT_TRUE(testing::wildcard_search(err, "kestal: another run is estimating in " + dir.path().string() +
                                                  " (it holds the directory's lock)"))
        << err;
    EXPECT_EQ(read_file(elsewhere / "out"), "");
  }
  std::map<std::string, std::string> after;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.is_regular_file() && e.path().filename() != "pause.fifo")
      after[e.path().filename().string()] = read_file(e.path());
  before.erase("pause.fifo");
  EXPECT_EQ(after, before);
  EXPECT_EQ(first.wait(), 0);
  ASSERT_EQ(testing::run_in(alone.path(), KESTAL_BIN, "--quiet").status, 0);
  EXPECT_EQ(read_file(dir / "LEGRESULT.DAT"), read_file(alone / "LEGRESULT.DAT"));
  EXPECT_EQ(read_file(dir / "legislators.csv"), read_file(alone / "legislators.csv"));
  // The lock went with the process: a run now goes ahead.
  EXPECT_EQ(testing::run_in(dir.path(), KESTAL_BIN, "--quiet").status, 0);
}

// A disk that fills while legislators.csv is written (a file size limit
// stands for it, with SIGXFSZ ignored so that the write fails): exit 2 with
// the reason, the CSV file of the earlier pass kept, no temporary file, the
// run log's last line says why the run did not finish.
TEST(FullDisk, ACsvFileThatCannotBeWrittenStopsTheRun) {
  TempDir dir;
  // Members who serve in all 20 congresses: legislators.csv (1200 rows)
  // goes beyond 64 KiB, a block of its writer, every other file stays well
  // below the limit of 48 KiB.
  Fixture f = Fixture::small(20, 60, 4);
  for (Fixture::Row& r : f.rows) r.id = 1000 + r.dist;
  f.write(dir.path());
  testing::replace_line(dir / "KESTALSTART.DAT", 2, "/dev/null");
  testing::replace_line(dir / "KESTALSTART.DAT", 4, "/dev/null");
  testing::write_file(dir / "legislators.csv", "an earlier legislators.csv\n");
  const std::string cmd = "cd '" + dir.path().string() + "' && trap '' XFSZ && ulimit -f 96 && '" +
                          KESTAL_BIN + "' --quiet > console.out 2> console.err";
  const int rc = std::system(("sh -c \"" + cmd + "\"").c_str());
  ASSERT_TRUE(WIFEXITED(rc)) << "ended by signal " << WTERMSIG(rc);
  EXPECT_EQ(WEXITSTATUS(rc), 2);
  const std::string err = read_file(dir / "console.err");
  EXPECT_TRUE(testing::wildcard_search(err,
                                       "kestal: cannot write legislators.csv: File too large (the previous "
                                       "file is left as it was)"))
      << err;
  EXPECT_EQ(read_file(dir / "legislators.csv"), "an earlier legislators.csv\n");
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  EXPECT_FALSE(fs::exists(dir / "fit.csv"));  // the four files go together
  EXPECT_TRUE(
      testing::wildcard_search(read_lines(dir / "KESTL21.DAT").back(),
                               " THE RUN DID NOT FINISH: cannot write legislators.csv: File too large*"));
}

// A write error that the system reports only when the file is closed (a
// network file system, a quota; a preloaded fclose stands for it) is a
// failed run: exit 2 with the reason, and the run log says so.
TEST(FullDisk, AnErrorAtTheCloseOfAResultFileFailsTheRun) {
#ifdef KESTAL_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime must be the first library loaded";
#endif
  TempDir dir;
  Fixture::small().write(dir.path());
  const std::string cmd = "cd '" + dir.path().string() +
                          "' && KESTAL_TEST_FCLOSE_FAILS=KESTL26.DAT LD_PRELOAD='" + KESTAL_FCLOSE_FAILS_LIB +
                          "' '" + KESTAL_BIN + "' --quiet > console.out 2> console.err";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 2);
  EXPECT_EQ(read_file(dir / "console.err"), "kestal: cannot write KESTL26.DAT: Disk quota exceeded\n");
  EXPECT_EQ(read_lines(dir / "KESTL21.DAT").back(),
            " THE RUN DID NOT FINISH: cannot write KESTL26.DAT: Disk quota exceeded");
}

}  // namespace
}  // namespace kestal
