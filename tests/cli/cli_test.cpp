// The command line, run as a user runs it: bad usage stops with status 2
// before any file is touched, help and version, `run DIR` from elsewhere
// writes what `kestal` writes in DIR, progress on standard error only.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bootstrap/intervals.hpp"
#include "driver/convergence.hpp"
#include "driver/run_texts.hpp"
#include "support/child.hpp"
#include "support/fixture.hpp"
#include "support/text_match.hpp"

namespace kestal {
namespace {

using testing::Fixture;
using testing::read_file;
using testing::RunResult;
using testing::TempDir;

// Runs `command` (a shell command line; {kestal} stands for the program) in `dir`.
// "kestal MAJOR.MINOR", optionally " (commit HEX)", and a line end.
bool is_version_line(std::string_view s) {
  const auto skip = [&s](auto is_char) {
    std::size_t n = 0;
    while (n < s.size() && is_char(s[n])) ++n;
    s.remove_prefix(n);
    return n > 0;
  };
  const auto lit = [&s](std::string_view t) {
    if (s.substr(0, t.size()) != t) return false;
    s.remove_prefix(t.size());
    return true;
  };
  const auto digit = [](char c) { return testing::is_digit(c); };
  const auto hex = [](char c) { return testing::is_digit(c) || (c >= 'a' && c <= 'f'); };
  if (!(lit("kestal ") && skip(digit) && lit(".") && skip(digit))) return false;
  if (lit(" (commit ") && !(skip(hex) && lit(")"))) return false;
  return s == "\n";
}

RunResult shell_in(const std::filesystem::path& dir, const std::string& command) {
  std::string cmd = command;
  const std::string program = std::string("'") + KESTAL_BIN + "'";
  for (std::size_t k = 0; (k = cmd.find("{kestal}", k)) != std::string::npos; k += program.size())
    cmd.replace(k, 8, program);
  const std::string full = "cd '" + dir.string() + "' && ( " + cmd + " ) > '" + (dir / "out.txt").string() +
                           "' 2> '" + (dir / "err.txt").string() + "' < /dev/null";
  const int rc = std::system(full.c_str());
  RunResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = read_file(dir / "out.txt");
  r.err = read_file(dir / "err.txt");
  std::filesystem::remove(dir / "out.txt");
  std::filesystem::remove(dir / "err.txt");
  return r;
}

// The files of a directory with their contents.
std::map<std::string, std::string> files_of(const std::filesystem::path& dir) {
  std::map<std::string, std::string> m;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) m[e.path().filename().string()] = read_file(e.path());
  return m;
}

TEST(CommandLine, BadUsageStopsWithStatus2BeforeAnyFileIsTouched) {
  const char* cases[] = {
      "{kestal} --bogus",           "{kestal} stray",          "{kestal} run . extra",
      "{kestal} run --threads -1",  "{kestal} --threads many", "{kestal} plot --nope",
      "{kestal} plot --congress x",
  };
  TempDir dir;
  Fixture::small().write(dir.path());
  testing::write_file(dir / "KESTL21.DAT", "A RUN LOG OF AN EARLIER RUN\n");
  const auto before = files_of(dir.path());
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    const RunResult r = shell_in(dir.path(), c);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("kestal: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage:"), std::string::npos) << r.err;
    EXPECT_EQ(files_of(dir.path()), before);
  }
}

TEST(CommandLine, HelpAndVersion) {
  TempDir dir;
  const RunResult help = shell_in(dir.path(), "{kestal} --help");
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"run", "plot", "--version", "--quiet", "--threads", "Exit status"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  const RunResult plot_help = shell_in(dir.path(), "{kestal} plot --help");
  EXPECT_EQ(plot_help.status, 0);
  EXPECT_NE(plot_help.out.find("--congress"), std::string::npos) << plot_help.out;
  const RunResult v = shell_in(dir.path(), "{kestal} --version");
  EXPECT_EQ(v.status, 0);
  EXPECT_TRUE(is_version_line(v.out)) << v.out;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CommandLine, RunInAnotherDirectoryWritesWhatARunThereWrites) {
  TempDir here, there, elsewhere;
  Fixture f = Fixture::small(3, 10, 8);
  f.npass2 = 2;
  f.write(here.path());
  f.write(there.path());
  const RunResult a = shell_in(here.path(), "{kestal} > console.txt");
  const RunResult b =
      shell_in(elsewhere.path(), "{kestal} run '" + there.path().string() + "' --threads 2 > '" +
                                     (there / "console.txt").string() + "'");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
  // The time of day differs; every other byte is the same.
  const auto masked = [](const std::string& s) { return testing::mask_time_lines(s, "<time>"); };
  const auto fa = files_of(here.path()), fb = files_of(there.path());
  ASSERT_EQ(fa.size(), fb.size());
  for (const auto& [name, text] : fa) {
    ASSERT_TRUE(fb.count(name)) << name;
    if (name == "run.json") continue;  // the command line, directory and times are the run's own
    EXPECT_EQ(masked(fb.at(name)), masked(text)) << name;
  }
  // The record names the directory the run wrote into, not where it started.
  const auto rec = nlohmann::json::parse(fb.at("run.json"));
  EXPECT_EQ(rec["directory"], std::filesystem::canonical(there.path()).string());
  EXPECT_EQ(rec["command"][1], "run");
  EXPECT_EQ(rec["threads"], 2);
  EXPECT_EQ(rec["status"], "finished");
  EXPECT_FALSE(rec.contains("message"));  // a finished run's record keeps its keys
  EXPECT_TRUE(fa.count("legislators.csv") && fa.count("fit.csv"));
  // The progress went to standard error, and only there.
  EXPECT_NE(a.err.find("pass 2/2  roll calls 24/24"), std::string::npos) << a.err;
  EXPECT_EQ(fa.at("console.txt").find("pass 1/2"), std::string::npos);
}

TEST(CommandLine, QuietAndThreadsAreAcceptedOnBothForms) {
  for (const char* c : {"{kestal} --quiet", "{kestal} run -q", "KESTAL_THREADS=3 {kestal} run --quiet",
                        "{kestal} --threads 0 -q"}) {
    SCOPED_TRACE(c);
    TempDir dir;
    Fixture::small().write(dir.path());
    const RunResult r = shell_in(dir.path(), c);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::filesystem::exists(dir / "LEGRESULT.DAT"));
  }
}

// A directory without a control file: the message says where it looked and
// how to make one, and nothing is written.
TEST(CommandLine, AMissingControlFileSaysWhatToDo) {
  TempDir dir;
  for (const char* c : {"{kestal}", "{kestal} run ."}) {
    const RunResult r = shell_in(dir.path(), c);
    EXPECT_EQ(r.status, 2) << c;
    EXPECT_TRUE(
        testing::wildcard_search(r.err,
                                 "kestal: cannot open the control file KESTALSTART.DAT (channel 4): "
                                 "no such file in *. `kestal import --members M.csv --votes V.csv "
                                 "--out DIR` writes one*`kestal run DIR` runs in a directory that has one\n"))
        << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c;
  }
}

TEST(CommandLine, RunInAMissingDirectoryStops) {
  TempDir dir;
  const RunResult r = shell_in(dir.path(), "{kestal} run no-such-dir");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("kestal: the run directory no-such-dir is not a directory"), std::string::npos)
      << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// KESTAL_THREADS matters only to an estimation, and the command line wins
// over it: a bad value stops a run (naming the variable, before any file is
// touched) and nothing else; a count beyond the processors is warned about.
TEST(CommandLine, TheThreadsVariableMattersOnlyToAnEstimation) {
  TempDir dir;
  Fixture::small().write(dir.path());
  const auto before = files_of(dir.path());
  RunResult r = shell_in(dir.path(), "KESTAL_THREADS=abc {kestal}");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(testing::wildcard_search(r.err, "kestal: KESTAL_THREADS=abc is not a thread count*")) << r.err;
  EXPECT_EQ(files_of(dir.path()), before);
  for (const char* c :
       {"KESTAL_THREADS=abc {kestal} --help", "KESTAL_THREADS=abc {kestal} plot --help",
        "KESTAL_THREADS=abc {kestal} import --help", "KESTAL_THREADS=abc {kestal} --version"}) {
    SCOPED_TRACE(c);
    r = shell_in(dir.path(), c);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  for (const char* c :
       {"KESTAL_THREADS=abc {kestal} --threads 2 -q", "KESTAL_THREADS=abc {kestal} run . --threads 0 -q"}) {
    SCOPED_TRACE(c);
    r = shell_in(dir.path(), c);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  // One processor (taskset): four threads are fine, seventeen far too many.
  r = shell_in(dir.path(), "taskset -c 0 {kestal} --threads 4 -q");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  r = shell_in(dir.path(), "taskset -c 0 {kestal} --threads 17 -q");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(
      testing::wildcard_search(r.err,
                               "kestal: warning: --threads 17: 17 threads for the 1 processor(s) this run "
                               "may use; the results are the "
                               "same, but the threads beyond the processors only cost time and memory\n"))
      << r.err;
}

// No command writes its output onto a file of the run: --out of report and
// plot, a table of the import given from the run's directory, also by
// another spelling or through a symbolic link, and a figure whose name the
// control file gives to a result file. Each stops with status 2 naming the
// file, and the run's files stay as they were.
TEST(CommandLine, NoOutputReplacesAFileOfTheRun) {
  TempDir dir;
  const std::string examples = std::string(KESTAL_SOURCE_DIR) + "/examples/csv";
  const RunResult made =
      shell_in(dir.path(), "{kestal} import --members '" + examples + "/members.csv' --votes '" + examples +
                               "/votes.csv.gz' --out run --dims 1 --passes 1 && "
                               "{kestal} run run --quiet && {kestal} plot run --quiet");
  ASSERT_EQ(made.status, 0) << made.err;
  std::filesystem::create_symlink("run.json", dir / "run" / "record-link");
  // A control file may name its legislator result file after a figure.
  std::string control = read_file(dir / "run" / "KESTALSTART.DAT");
  control.replace(control.find("LEGRESULT.DAT"), 13, "fit.svg");
  testing::write_file(dir / "run" / "KESTALSTART.DAT", control);
  testing::write_file(dir / "run" / "fit.svg", "THE LEGISLATOR RESULT FILE\n");
  struct Case {
    const char* command;
    const char* message;
  };
  const Case cases[] = {
      {"report run --out run/legislators.csv",
       "--out run/legislators.csv: it is the legislator results (CSV)"},
      {"report run --out run/members.csv", "it is the member table of the import"},
      {"report run --out run/KESTALSTART.DAT", "it is the control file"},
      {"report run --out run/LEGSTART.DAT",
       "it is the legislator file run/LEGSTART.DAT (line 3 of the control"},
      {"report run --out run/run.json", "it is the record of the run"},
      {"report run --out run/fort.27", "it is the gradient trace file"},
      {"report run --out run/fit.svg", "it is the legislator result file run/fit.svg (line 4 of the control"},
      {"report run --out run/./plots/../rollcalls.csv", "it is the roll-call results (CSV)"},
      {"report run --out run/record-link", "it is the record of the run run/run.json"},
      {"report run --out run/bootstrap.csv", "it is the bootstrap results (CSV)"},
      {"cd run && {kestal} report --out KESTL21.DAT", "it is the run log KESTL21.DAT"},
      {"plot run --out run/paths.csv", "--out run/paths.csv: it is the time-path results (CSV)"},
      {"plot run --out run", "--out run/fit.svg: it is the legislator result file"},
      {"import", "--members run/members.csv: it is the member table of the import"},
  };
  const auto snapshot = [&] {
    std::map<std::string, std::string> all = files_of(dir / "run");
    for (const auto& [name, text] : files_of(dir / "run" / "plots")) all["plots/" + name] = text;
    return all;
  };
  const auto before = snapshot();
  for (const Case& c : cases) {
    std::string command = c.command;
    if (command.starts_with("import"))
      command = "import --members run/members.csv --votes '" + examples + "/votes.csv.gz' --out run --force";
    if (!command.starts_with("cd ")) command = "{kestal} " + command;
    SCOPED_TRACE(command);
    const RunResult r = shell_in(dir.path(), command);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("a file of the run in "), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(), before);
  }
  // A member table kept where the import writes its own members.csv, in a
  // directory without a run: refused whether forced or not.
  std::filesystem::create_directory(dir / "mine");
  std::filesystem::copy_file(examples + "/members.csv", dir / "mine" / "members.csv");
  const RunResult mine = shell_in(dir.path(), "{kestal} import --members mine/members.csv --votes '" +
                                                  examples + "/votes.csv.gz' --out mine --force");
  EXPECT_EQ(mine.status, 2);
  EXPECT_NE(mine.err.find("--members mine/members.csv: it is the member table of the import"),
            std::string::npos)
      << mine.err;
  EXPECT_EQ(read_file(dir / "mine" / "members.csv"), read_file(examples + "/members.csv"));
  EXPECT_EQ(files_of(dir / "mine").size(), 1u);
  // Elsewhere the page and the figures are written.
  EXPECT_EQ(shell_in(dir.path(), "{kestal} plot run --out figures --quiet").status, 0);
  const RunResult page = shell_in(dir.path(), "{kestal} report run --out page.html --quiet");
  EXPECT_TRUE(page.status == 0 || page.err.find("without the chart libraries") != std::string::npos)
      << page.err;
}

// SIGINT or SIGTERM while report or plot writes: the command ends with
// 128 + the signal, no temporary file is left and the earlier page and
// figures stay as they were.
TEST(CommandLine, ASignalStopsReportAndPlotAndKeepsTheEarlierOutput) {
  TempDir dir;
  const std::string examples = std::string(KESTAL_SOURCE_DIR) + "/examples/csv";
  const RunResult made =
      shell_in(dir.path(), "{kestal} import --members '" + examples + "/members.csv' --votes '" + examples +
                               "/votes.csv.gz' --out . --dims 2 --passes 1 && "
                               "{kestal} run --quiet && {kestal} plot --quiet");
  ASSERT_EQ(made.status, 0) << made.err;
  const bool page = shell_in(dir.path(), "{kestal} report --quiet").status == 0;
  const auto snapshot = [&] {
    std::map<std::string, std::string> all;
    for (const auto& [name, text] : files_of(dir.path()))
      if (name.rfind("console.", 0) != 0) all[name] = text;
    for (const auto& [name, text] : files_of(dir / "plots")) all["plots/" + name] = text;
    return all;
  };
  const auto before = snapshot();
  struct Case {
    std::vector<std::string> args;
    const char* point;
    int sig;
  };
  const Case cases[] = {{{"report", "--quiet"}, "report-written", SIGTERM},
                        {{"report", "--quiet"}, "report-written", SIGINT},
                        {{"plot", "--quiet", "--congress", "101,108"}, "plot-drawn", SIGTERM},
                        {{"plot", "--quiet", "--congress", "101,108"}, "plot-drawn", SIGINT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.sig));
    if (c.args[0] == "report" && !page) continue;  // built without the chart libraries
    testing::Child child(dir.path(), c.point, c.args);
    ASSERT_TRUE(child.reached());
    child.signal(c.sig);
    child.delivered(c.sig);
    EXPECT_EQ(child.wait(), 128 + c.sig);
    EXPECT_NE(read_file(dir / "console.err").find("kestal: interrupted"), std::string::npos)
        << read_file(dir / "console.err");
    std::filesystem::remove(dir / "pause.fifo");
    const auto after = snapshot();
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, text] : before) EXPECT_TRUE(after.count(name) && after.at(name) == text) << name;
  }
}

// Two plots into one directory at once: the second runs whole while the
// first has drawn its figures; each keeps to its own temporary files, both
// succeed, and the figures are the last one's, whole.
TEST(CommandLine, TwoPlotsAtOnceDoNotWriteIntoEachOther) {
  TempDir dir;
  const std::string examples = std::string(KESTAL_SOURCE_DIR) + "/examples/csv";
  const RunResult made =
      shell_in(dir.path(), "{kestal} import --members '" + examples + "/members.csv' --votes '" + examples +
                               "/votes.csv.gz' --out . --dims 2 --passes 1 && "
                               "{kestal} run --quiet");
  ASSERT_EQ(made.status, 0) << made.err;
  testing::Child first(dir.path(), "plot-drawn", {"plot", "--quiet", "--format", "svg", "--congress", "101"});
  ASSERT_TRUE(first.reached());
  const RunResult second = shell_in(dir.path(), "{kestal} plot --quiet --format svg --congress 108");
  EXPECT_EQ(second.status, 0) << second.err;
  const auto by_second = files_of(dir / "plots");
  EXPECT_EQ(first.wait(), 0) << read_file(dir / "console.err");
  const auto after = files_of(dir / "plots");
  std::set<std::string> names;
  for (const auto& [name, text] : after) {
    names.insert(name);
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n") << name;
  }
  // The first one's congress 101 and the second one's 108; the figures of
  // both (paths, parties, fit) are the first one's, replaced whole.
  for (const char* f : {"paths.svg", "parties.svg", "fit.svg", "dots-101.svg", "dots-108.svg",
                        "congress-101.svg", "congress-108.svg"})
    EXPECT_TRUE(names.count(f)) << f;
  EXPECT_EQ(after.at("dots-108.svg"), by_second.at("dots-108.svg"));
}

}  // namespace
}  // namespace kestal

namespace kestal {
namespace {

// The lines of `text`.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t b = 0; b < text.size();) {
    const std::size_t e = text.find('\n', b);
    out.push_back(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
    b = e == std::string::npos ? text.size() : e + 1;
  }
  return out;
}

// Every command, given what it cannot work on, stops through the one command
// path: its status, and one line "kestal: MESSAGE" on standard error (never
// the usage, never twice, nothing on standard output).
TEST(CommandLine, EveryCommandSaysItsStopOnceWithItsStatus) {
  TempDir dir;
  std::filesystem::create_directory(dir / "empty");
  const struct Case {
    const char* command;
    const char* said;
  } cases[] = {
      {"{kestal} run empty", "kestal: cannot open the control file KESTALSTART.DAT"},
      {"{kestal} run nowhere", "kestal: the run directory nowhere is not a directory"},
      {"{kestal} --converge=7", "kestal: --converge"},
      {"{kestal} plot empty", "kestal: "},
      {"{kestal} palette empty", "kestal: "},
      {"{kestal} import --members none.csv --votes none.csv --out out", "kestal: "},
      {"{kestal} start empty", "kestal: "},
      {"{kestal} summary empty", "kestal: "},
      {"{kestal} compare empty empty", "kestal: "},
      {"{kestal} report empty", "kestal: "},
      {"{kestal} bootstrap empty --merge", "kestal: "},
      {"{kestal} probabilities empty", "kestal: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const RunResult r = shell_in(dir.path(), c.command);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    const std::vector<std::string> said = lines_of(r.err);
    ASSERT_EQ(said.size(), 1u) << r.err;
    EXPECT_EQ(said[0].rfind(c.said, 0), 0u) << r.err;
  }
  // A usage error found by a command's run() is said as the parser says one.
  const RunResult boot = shell_in(dir.path(), "{kestal} bootstrap empty");
  EXPECT_EQ(boot.status, 2);
  EXPECT_EQ(boot.err.rfind("kestal: bootstrap: give --replicates R, --replicate K or --merge\n\n", 0), 0u);
  EXPECT_NE(boot.err.find("Usage:"), std::string::npos) << boot.err;
}

// The option names of a --help text: its lines that start with blanks and
// "-", each name up to a blank or an argument's type.
std::set<std::string> help_options(const std::string& help) {
  std::set<std::string> out;
  for (const std::string& l : lines_of(help)) {
    const std::size_t b = l.find_first_not_of(' ');
    if (b == std::string::npos || b == 0 || l[b] != '-') continue;
    const std::string first = l.substr(b, l.find(' ', b) - b);
    for (std::size_t p = 0; p <= first.size();) {
      const std::size_t q = std::min(first.find(',', p), first.size());
      std::string name = first.substr(p, q - p);
      name = name.substr(0, name.find('='));
      if (name != "-h" && name != "--help" && name != "--version") out.insert(name);
      p = q + 1;
    }
  }
  return out;
}

// `kestal --version --json`: the version and the contract that the R and
// Python packages read instead of --help: every subcommand --help lists,
// each with the options its own --help lists, and the features they use.
TEST(CommandLine, TheVersionJsonListsWhatTheWrappersNeed) {
  TempDir dir;
  const RunResult r = shell_in(dir.path(), "{kestal} --version --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  const RunResult v = shell_in(dir.path(), "{kestal} --version");
  EXPECT_EQ("kestal " + j["version"].get<std::string>() +
                (j["commit"].is_null() ? "" : " (commit " + j["commit"].get<std::string>() + ")") + "\n",
            v.out);
  // The subcommands of --help, and the options of each.
  const std::string help = shell_in(dir.path(), "{kestal} --help").out;
  const std::string listed = help.substr(help.find("Subcommands:\n"));
  std::set<std::string> commands;
  for (const std::string& l : lines_of(listed))
    if (l.rfind("  ", 0) == 0 && l.size() > 2 && l[2] != ' ')
      commands.insert(l.substr(2, l.find(' ', 2) - 2));
  std::set<std::string> in_json;
  for (const auto& [name, spec] : j["commands"].items()) in_json.insert(name);
  EXPECT_EQ(in_json, commands);
  for (const std::string& c : commands) {
    SCOPED_TRACE(c);
    const std::set<std::string> options = help_options(shell_in(dir.path(), "{kestal} " + c + " --help").out);
    const auto& listed_options = j["commands"][c]["options"];
    EXPECT_EQ(std::set<std::string>(listed_options.begin(), listed_options.end()), options);
  }
  const auto& top = j["options"];
  EXPECT_EQ(std::set<std::string>(top.begin(), top.end()),
            help_options(help.substr(0, help.find("Subcommands:"))));
  // The features: each method and kind is one the program takes.
  const auto& f = j["features"];
  EXPECT_EQ(f["converge"]["default_tolerance"], kDefaultTolerance);
  for (const auto& m : f["accelerate"]["methods"]) {
    RunOptions opt;
    EXPECT_FALSE(parse_run_texts({"0.01", m.get<std::string>()}, true, true, opt)) << m;
  }
  std::set<std::string> kinds;
  for (const auto& k : f["interval_kinds"]["kinds"]) {
    kinds.insert(k.get<std::string>());
    EXPECT_EQ(interval_kind_name(boot::parse_interval_kind(k.get<std::string>())), k.get<std::string>());
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"percentile", "basic", "aligned"}));
  EXPECT_EQ(f["interval_kinds"]["default"], "percentile");
  EXPECT_EQ(f["probabilities"], true);
  EXPECT_EQ(f["run_json_message"], true);
  // --json only with --version.
  for (const char* bad : {"{kestal} --json", "{kestal} --json --threads 2", "{kestal} run --json"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(shell_in(dir.path(), bad).status, 2);
  }
}

}  // namespace
}  // namespace kestal
