// The parametric bootstrap: the probability of a yea against the worked vote
// of the likelihood, the drawn votes against the model, the command's files
// at every thread count and in every order of the replicates, the merge's
// statistics on hand-made replicates, and the bad inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bootstrap/bootstrap.hpp"
#include "bootstrap/replicate_file.hpp"
#include "support/child.hpp"
#include "support/fixture.hpp"
#include "tidy/tidy.hpp"

namespace {

namespace fs = std::filesystem;
using kestal::real;
using kestal::testing::read_file;
using kestal::testing::TempDir;
namespace boot = kestal::boot;

int sh(const std::string& cmd) {
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// `kestal ARGS` with standard error in `err` (when given).
int kestal(const std::string& args, std::string* err = nullptr) {
  TempDir t;
  const int rc =
      sh(std::string("'") + KESTAL_BIN + "' " + args + " > /dev/null 2> '" + (t / "err").string() + "'");
  if (err) *err = read_file(t / "err");
  return rc;
}

// Every file under `dir` (relative name -> bytes), optionally without DIR/bootstrap*.
std::map<std::string, std::string> files_of(const fs::path& dir, bool with_bootstrap = true) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), dir).string();
    if (!with_bootstrap && rel.rfind("bootstrap", 0) == 0) continue;
    out[rel] = read_file(e.path());
  }
  return out;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A finished run of a small simulated legislature, made once per suite and
// copied into each test's directory.
class Bootstrap : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    source_ = new TempDir;
    for (int dims : {1, 2}) {
      const fs::path d = source_->path() / ("run" + std::to_string(dims));
      ASSERT_EQ(sh(std::string("'") + KESTAL_SIMULATE_BIN + "' --seed 21 --congresses 3 --legislators 30 " +
                   "--rollcalls 30 --passes 2 --dims " + std::to_string(dims) + " --out '" + d.string() +
                   "' > /dev/null"),
                0);
      ASSERT_EQ(kestal("run '" + d.string() + "' --quiet --threads 2"), 0);
    }
  }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }
  // A copy of the run in `dims` dimensions, named `name` in this test's directory.
  fs::path copy(int dims, const std::string& name = "run") {
    const fs::path to = tmp_.path() / name;
    fs::copy(source_->path() / ("run" + std::to_string(dims)), to, fs::copy_options::recursive);
    return to;
  }
  static TempDir* source_;
  TempDir tmp_;
};
TempDir* Bootstrap::source_ = nullptr;

// The worked vote of the likelihood (w = (1, 0.5), beta 5, x = (0.2, -0.1),
// midpoints (0.1, 0), spreads (0.3, 0.2)): z = -0.446985, table entry 45531,
// probability 0.32744 by hand; a legislator halfway between the outcomes has
// z = 0; far from them the lookup clamps at |z| = 4.9999.
TEST(YeaProbability, ThroughTheLikelihoodsTableLookup) {
  struct Case {
    const char* what;
    int ns;
    real x[2], spr[2], mid[2], weight2, beta;
    double p, tol;
  };
  const Case cases[] = {
      {"worked vote", 2, {0.2F, -0.1F}, {0.3F, 0.2F}, {0.1F, 0.0F}, 0.5F, 5.0F, 0.32744, 5e-6},
      {"halfway", 1, {0.1F, 0}, {0.3F, 0}, {0.1F, 0}, 0, 5.0F, 0.5, 0},
      {"yea side, clamped", 1, {-0.6F, 0}, {0.5F, 0}, {0.0F, 0}, 0, 50.0F, 0.99999970, 1e-8},
      {"nay side, clamped", 1, {0.6F, 0}, {0.5F, 0}, {0.0F, 0}, 0, 50.0F, 2.9802322e-7, 1e-12},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(boot::yea_probability(c.ns, c.x, c.spr, c.mid, c.weight2, c.beta), c.p, c.tol) << c.what;
}

// The drawn votes: every cast vote of an estimated roll call redrawn as 1 or
// 6, the same digit in both files; every other digit as it was; the yeas as
// many as the model's probabilities promise (within 4 standard deviations,
// also among the votes the model expects to be nays, where a draw with the
// probability turned round would be far off); another replicate draws others.
TEST_F(Bootstrap, DrawsFollowTheFittedModel) {
  for (int dims : {1, 2}) {
    const fs::path dir = copy(dims, "run" + std::to_string(dims));
    const boot::FittedRun run = boot::read_fitted_run(dir);
    const auto lv0 = boot::read_lines_kept(dir / run.control.names[5]);
    const auto rv0 = boot::read_lines_kept(dir / run.control.names[6]);
    auto lv = lv0, rv = rv0;
    boot::draw_votes(run, boot::replicate_seed(7, 1), lv, rv);
    ASSERT_EQ(lv.size(), lv0.size());
    double yeas = 0, expected = 0, var = 0, low_yeas = 0, low_expected = 0, low_var = 0;
    int redrawn = 0, changed = 0;
    std::size_t row = 0;
    std::map<int, int> row_in_congress;
    for (std::size_t i = 0; i < lv.size(); ++i, ++row) {
      const int cong = std::stoi(lv0[i].substr(0, 4));
      const int k = row_in_congress[cong]++;
      std::vector<const boot::Fitted::RollCall*> rcs;
      for (const auto& j : run.fitted.rollcalls)
        if (j.congress == cong) rcs.push_back(&j);
      std::vector<std::size_t> rc_lines;
      for (std::size_t r = 0; r < rv0.size(); ++r)
        if (std::stoi(rv0[r].substr(0, 4)) == cong) rc_lines.push_back(r);
      for (std::size_t jj = 0; jj < rcs.size(); ++jj) {
        const char before = lv0[i][40 + jj], after = lv[i][40 + jj];
        EXPECT_EQ(after, rv[rc_lines[jj]][10 + static_cast<std::size_t>(k)]) << "the two files disagree";
        const bool cast = before >= '1' && before <= '6';
        if (!cast || !rcs[jj]->estimated) {
          EXPECT_EQ(after, before) << "a digit that is not a cast vote of an estimated roll call changed";
          continue;
        }
        ASSERT_TRUE(after == '1' || after == '6');
        ++redrawn;
        changed += (after == '1') != (before <= '3');
        const double p = boot::yea_probability(dims, run.fitted.rows[row].x, rcs[jj]->spr, rcs[jj]->mid,
                                               run.fitted.weight2, run.fitted.beta);
        yeas += after == '1';
        expected += p;
        var += p * (1 - p);
        if (p < 0.5) {
          low_yeas += after == '1';
          low_expected += p;
          low_var += p * (1 - p);
        }
      }
    }
    EXPECT_GT(redrawn, 1000);
    EXPECT_GT(changed, 0);
    EXPECT_LT(std::fabs(yeas - expected), 4 * std::sqrt(var)) << dims << " dimensions";
    EXPECT_LT(std::fabs(low_yeas - low_expected), 4 * std::sqrt(low_var) + 1) << dims << " dimensions";
    auto lv2 = lv0, rv2 = rv0;
    boot::draw_votes(run, boot::replicate_seed(7, 2), lv2, rv2);
    EXPECT_NE(lv2, lv);
  }
}

// The replicates' files and the merge are the same at one thread and at
// three (a round of three replicates on one thread each, then the fourth on
// all three threads), and whether the replicates ran together or one by one in reverse
// order at other thread counts (as the tasks of a job array do), with the
// interval kinds' columns or without.
TEST_F(Bootstrap, SameFilesAtEveryThreadCountAndInEveryOrder) {
  const fs::path one = copy(2, "one"), many = copy(2, "many"), tasks = copy(2, "tasks");
  ASSERT_EQ(kestal("bootstrap '" + one.string() + "' --replicates 4 --seed 3 --threads 1 --quiet"), 0);
  ASSERT_EQ(kestal("bootstrap '" + many.string() + "' --replicates 4 --seed 3 --threads 3 --quiet"), 0);
  for (int k : {4, 2, 3, 1})
    ASSERT_EQ(kestal("bootstrap '" + tasks.string() + "' --replicate " + std::to_string(k) +
                     " --seed 3 --threads " + std::to_string(k) + " --quiet"),
              0);
  ASSERT_EQ(kestal("bootstrap '" + tasks.string() + "' --merge --quiet"), 0);
  const auto want = files_of(one);
  for (const fs::path& d : {many, tasks}) {
    const auto got = files_of(d);
    EXPECT_EQ(got.size(), want.size()) << d;
    for (const auto& [name, text] : want)
      EXPECT_TRUE(got.count(name) && got.at(name) == text) << d << ": " << name;
  }
  // With --interval, a full run and a merge of the tasks agree too.
  ASSERT_EQ(kestal("bootstrap '" + many.string() +
                   "' --replicates 4 --seed 3 --threads 3 --quiet --interval basic,aligned"),
            0);
  ASSERT_EQ(kestal("bootstrap '" + tasks.string() + "' --merge --quiet --interval basic,aligned"), 0);
  const auto extended = files_of(many);
  EXPECT_TRUE(files_of(tasks) == extended);
  EXPECT_NE(extended.at("bootstrap.csv"), want.at("bootstrap.csv"));
  EXPECT_TRUE(extended.count("bootstrap_parties.csv"));
  // One row per legislator-congress row of the run, every one estimated by
  // the four.
  const kestal::CsvTable b = kestal::read_csv(one / "bootstrap.csv");
  const kestal::CsvTable leg = kestal::read_csv(one / "legislators.csv");
  ASSERT_EQ(b.rows.size(), leg.rows.size());
  for (std::size_t r = 0; r < b.rows.size(); ++r) {
    EXPECT_EQ(b.text(r, b.column("replicates")), "4");
    EXPECT_EQ(b.text(r, b.column("dim1")), leg.text(r, leg.column("dim1")));
    EXPECT_LE(b.number(r, b.column("dim1_lo")), b.number(r, b.column("dim1_hi")));
  }
}

// --passes and --start fitted are settings of their own: a merge refuses to
// mix them; --keep leaves the replicate's whole run beside its file.
TEST_F(Bootstrap, SettingsAndKeep) {
  const fs::path dir = copy(1);
  ASSERT_EQ(kestal("bootstrap '" + dir.string() + "' --replicate 1 --passes 1 --start fitted --keep --quiet"),
            0);
  EXPECT_TRUE(fs::exists(dir / "bootstrap/replicate-1/run/legislators.csv"));
  EXPECT_NE(
      read_file(dir / "bootstrap/replicate-1/run/KESTALSTART.DAT").find("    1    1    1    3    2    2"),
      std::string::npos)
      << "one pass, from pass 2 so that the roll calls keep their fitted start values";
  ASSERT_EQ(kestal("bootstrap '" + dir.string() + "' --replicate 2 --quiet"), 0);
  std::string err;
  EXPECT_EQ(kestal("bootstrap '" + dir.string() + "' --merge", &err), 2);
  EXPECT_TRUE(contains(err, "one seed and one setting")) << err;
}

// The convergence rule of the replicates: the run's own (run.json), or the
// one given on the bootstrap command, which replaces the run's whole rule
// (a --converge without --accelerate runs the exact passes). The replicate's
// own run.json and its file say which; a merge of replicates estimated to a
// verdict writes bootstrap_convergence.csv, one without removes it.
TEST_F(Bootstrap, ReplicatesTakeTheRunsConvergenceRuleOrTheCommands) {
  struct Case {
    const char* what;
    std::string run, boot;   // options of `kestal run` and of `kestal bootstrap`
    const char* tolerance;   // the replicate's run.json: converge_tolerance
    const char* accelerate;  // and accelerate
    const char* lines;       // its replicate.txt: the rule's lines; "" none
  };
  const Case cases[] = {
      {"no rule", "", "", "null", "null", ""},
      {"the run's tolerance", "--converge 0.25", "", "0.25", "null", "converge,0.25\naccelerate,none\n"},
      {"the run's tolerance and methods", "--converge=0.25 --accelerate=weights,squarem", "", "0.25",
       "\"squarem,weights\"", "converge,0.25\naccelerate,squarem,weights\n"},
      {"the command's tolerance replaces the run's rule", "--converge=0.25 --accelerate", "--converge=0.1",
       "0.1", "null", "converge,0.1\naccelerate,none\n"},
      {"the command's rule on a run without one", "", "--converge --accelerate", "0.005", "\"scale,weights\"",
       "converge,0.005\naccelerate,scale,weights\n"},
  };
  for (const Case& c : cases) {
    TempDir t;
    const fs::path dir = t / "run";
    fs::copy(source_->path() / "run1", dir, fs::copy_options::recursive);
    ASSERT_EQ(kestal("run '" + dir.string() + "' --quiet " + c.run), 0) << c.what;
    ASSERT_EQ(kestal("bootstrap '" + dir.string() + "' --replicates 2 --keep --quiet " + c.boot), 0)
        << c.what;
    const std::string record = read_file(dir / "bootstrap/replicate-1/run/run.json");
    EXPECT_TRUE(contains(record, std::string("\"converge_tolerance\": ") + c.tolerance)) << c.what << record;
    EXPECT_TRUE(contains(record, std::string("\"accelerate\": ") + c.accelerate)) << c.what << record;
    const std::string rep = read_file(dir / "bootstrap/replicate-1/replicate.txt");
    const bool rule = *c.lines != '\0';
    EXPECT_EQ(contains(rep, "status,0\n" + std::string(c.lines) + (rule ? "verdict," : "weights,")), true)
        << c.what << ": " << rep.substr(0, 200);
    EXPECT_EQ(fs::exists(dir / "bootstrap_convergence.csv"), rule) << c.what;
    // The same command again finds its replicates whole and runs none; another
    // rule runs them again, and a merge without a rule removes the table.
    std::string err;
    ASSERT_EQ(kestal("bootstrap '" + dir.string() + "' --replicates 2 " + c.boot, &err), 0) << c.what;
    EXPECT_TRUE(contains(err, "2 of 2 replicates (seed 1) already in")) << c.what << ": " << err;
    ASSERT_EQ(kestal("bootstrap '" + dir.string() + "' --replicates 2 --converge=0.3", &err), 0) << c.what;
    EXPECT_FALSE(contains(err, "already in")) << c.what << ": " << err;
    EXPECT_TRUE(fs::exists(dir / "bootstrap_convergence.csv")) << c.what;
    // The tasks of a job array keep the run's rule (none: the table goes).
    ASSERT_EQ(kestal("bootstrap '" + dir.string() + "' --replicate 1 --quiet && '" + KESTAL_BIN +
                     "' bootstrap '" + dir.string() + "' --replicate 2 --quiet && '" + KESTAL_BIN +
                     "' bootstrap '" + dir.string() + "' --merge"),
              0)
        << c.what;
    EXPECT_EQ(fs::exists(dir / "bootstrap_convergence.csv"), !c.run.empty()) << c.what;
  }
}

// Replicates estimated to a verdict, started from the fitted values, with
// too few passes for one of them: the merge counts and names it on standard
// error, bootstrap_convergence.csv has every replicate's verdict and passes,
// and a job array's tasks and their merge give the same files.
TEST(BootstrapConvergence, AReplicateThatDidNotConvergeIsNamed) {
  TempDir t;
  const fs::path dir = t / "run", tasks = t / "tasks";
  ASSERT_EQ(sh(std::string("'") + KESTAL_SIMULATE_BIN +
               "' --seed 3 --congresses 4 --legislators 30 --rollcalls 40 --passes 150 --out '" +
               dir.string() + "' > /dev/null"),
            0);
  ASSERT_EQ(kestal("run '" + dir.string() + "' --quiet --threads 2 --converge"), 0);
  fs::copy(dir, tasks, fs::copy_options::recursive);
  std::string err;
  ASSERT_EQ(
      kestal("bootstrap '" + dir.string() + "' --replicates 2 --start fitted --passes 60 --quiet", &err), 0);
  EXPECT_TRUE(contains(err,
                       "1 of 2 replicates did not reach the verdict (--converge 0.005, no --accelerate) "
                       "within 60 passes: replicate 1 ("))
      << err;
  EXPECT_EQ(read_file(dir / "bootstrap_convergence.csv"),
            "replicate,status,converged,passes,extrapolations\n1,0,0,60,0\n2,0,1,54,0\n");
  for (int k : {2, 1})
    ASSERT_EQ(kestal("bootstrap '" + tasks.string() + "' --replicate " + std::to_string(k) +
                     " --start fitted --passes 60 --quiet --threads 1"),
              0);
  ASSERT_EQ(kestal("bootstrap '" + tasks.string() + "' --merge --quiet", &err), 0);
  EXPECT_TRUE(contains(err, "within 60 passes: replicate 1 (")) << err;
  const auto want = files_of(dir);
  const auto got = files_of(tasks);
  for (const auto& [name, text] : want) {
    if (name.rfind("bootstrap", 0) == 0 && name.find('/') == std::string::npos) {
      EXPECT_TRUE(got.count(name) && got.at(name) == text) << name;
    }
  }
}

// Bad input: exit 2, a message that says what is wrong, and the run's own
// files as they were.
TEST_F(Bootstrap, BadInputStopsAndLeavesTheRunAsItWas) {
  struct Case {
    const char* what;
    std::string prepare;  // shell commands in DIR before the call
    std::string args;     // after "bootstrap DIR"
    const char* message;
  };
  // Replicate k of seed s, run in DIR.
  const std::string kRep2 = "bootstrap/replicate-2/replicate.txt";
  const auto tolerance = [](const std::string& t) {
    return "sed -i 's/\"converge_tolerance\": null/\"converge_tolerance\": " + t + "/' run.json";
  };
  // Column `col` of the first row of `file` set to NaN.
  const auto nan_in = [](const std::string& file, const std::string& col) {
    return "awk -F, -v OFS=, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == \"" + col +
           "\") c = i } NR == 2 { $c = \"NaN\" } 1' " + file + " > t && mv t " + file;
  };
  const auto rep = [](int k, int s = 4) {
    return "'" + std::string(KESTAL_BIN) + "' bootstrap . --quiet --seed " + std::to_string(s) +
           " --replicate " + std::to_string(k);
  };
  // Every row of party 100 (before any replicate: the replicates are drawn
  // from these results).
  const std::string merged = "'" + std::string(KESTAL_BIN) + "' bootstrap . --quiet --merge";
  const std::string one_party =
      "awk -F, -v OFS=, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == \"party\") c = i } NR > 1 { $c = 100 "
      "} 1' "
      "legislators.csv > t && mv t legislators.csv";
  const Case cases[] = {
      {"no run", "rm KESTALSTART.DAT", "--replicates 3", "no control file"},
      {"no results", "rm fit.csv", "--replicates 3", "not a finished run"},
      {"unfinished run", "sed -i '$d' fit.csv", "--replicates 3", "the last pass did not finish"},
      {"a position that is not a number",
       "awk -F, -v OFS=, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == \"dim1\") c = i } NR == 2 { $c = "
       "\"NA\" } 1' "
       "legislators.csv > t && mv t legislators.csv",
       "--replicates 3", "the position is not a number"},
      {"an interrupted run", "sed -i 's/\"status\": \"finished\"/\"status\": \"interrupted\"/' run.json",
       "--replicates 3", "the run is interrupted, not finished"},
      {"R below 2", "", "--replicates 1", "not in range"},
      {"seed 0", "", "--replicates 2 --seed 0", "not in range"},
      {"seed beyond 2^31 - 1", "", "--replicates 2 --seed 2147483648", "not in range"},
      {"nothing to merge", "", "--merge", "no replicate"},
      {"a missing replicate", rep(1) + " && " + rep(3), "--merge", "replicate 2 of 3 is missing"},
      {"fewer than asked", rep(1) + " && " + rep(2), "--merge --replicates 3", "replicate 3 of 3 is missing"},
      {"another seed", rep(1) + " && " + rep(2, 5), "--merge", "one seed and one setting"},
      // Replicates estimated with other convergence rules, and rules that are no rules.
      {"another tolerance", rep(1) + " --converge && " + rep(2) + " --converge=0.1", "--merge",
       "with --converge 0.1, no --accelerate; replicate 1: with --converge 0.005, no --accelerate: the "
       "replicates of one merge must share one convergence rule"},
      {"a rule and none", rep(1) + " && " + rep(2) + " --converge", "--merge",
       "replicate 1: with no convergence rule: the replicates of one merge must share one convergence rule"},
      {"other methods", rep(1) + " --converge --accelerate && " + rep(2) + " --converge --accelerate=squarem",
       "--merge",
       "with --converge 0.005, --accelerate squarem; replicate 1: with --converge 0.005, --accelerate "
       "scale,weights"},
      {"a tolerance of 0", "", "--replicates 2 --converge=0", "--converge: \"0\" is not a tolerance"},
      {"a method not known", "", "--replicates 2 --converge --accelerate=fast",
       "--accelerate: \"fast\" is not a list of methods"},
      {"--accelerate without --converge", "", "--replicates 2 --accelerate", "--accelerate needs --converge"},
      {"a rule at the merge", rep(1) + " && " + rep(2), "--merge --converge", "excludes"},
      {"the run's methods not known",
       tolerance("0.1") + " && sed -i 's/\"accelerate\": null/\"accelerate\": \"fast\"/' run.json",
       "--replicates 2", "run.json: accelerate \"fast\": --accelerate: \"fast\" is not a list of methods"},
      {"a replicate's rule garbled",
       rep(1) + " --converge && " + rep(2) + " --converge && sed -i 's/^converge,0.005$/converge,x/' " +
           kRep2,
       "--merge", "replicate-2/replicate.txt, line 8: converge 'x', a tolerance in (0, 0.5] expected"},
      {"a killed replicate",
       rep(1) + " && " + rep(2) + " && mv bootstrap/replicate-2 bootstrap/.replicate-2-99",
       "--merge --replicates 2", "replicate 2 of 2 is missing"},
      {"a replicate cut short",
       rep(1) + " && " + rep(2) + " && sed -i '$d' bootstrap/replicate-2/replicate.txt", "--merge",
       "not a whole replicate file"},
      {"the run changed since", rep(1) + " && " + rep(2) + " && sed -i '8s/^./X/' KESTALSTART.DAT", "--merge",
       "other results"},
      {"an unknown interval kind", "", "--replicates 3 --interval basic,bca",
       "--interval bca: not an interval kind"},
      {"an unknown kind at the merge of an earlier merge", rep(1) + " && " + rep(2) + " && " + merged,
       "--merge --interval studentized", "not an interval kind"},
      {"parties of a run without parties", one_party, "--replicates 3 --parties", "the run has no parties"},
      {"parties at the merge of a run without parties", one_party + " && " + rep(1) + " && " + rep(2),
       "--merge --parties", "the run has no parties"},
      // A replicate's value that does not parse, named by file, line and column.
      {"a garbled position", rep(1) + " && " + rep(2) + " && sed -i '10s/^1,[^,]*,/1,abc,/' " + kRep2,
       "--merge", "replicate-2/replicate.txt, line 10, column 2 (dim1): not a number: 'abc'"},
      {"a position with a tail", rep(1) + " && " + rep(2) + " && sed -i '11s/,[^,]*$/,-0.3x1/' " + kRep2,
       "--merge", "replicate-2/replicate.txt, line 11, column 3 (dim2): not a number: '-0.3x1'"},
      {"an empty weight", rep(1) + " && " + rep(2) + " && sed -i '8s/^weights,[^,]*,/weights,,/' " + kRep2,
       "--merge", "replicate-2/replicate.txt, line 8, column 2 (weight2): not a number: ''"},
      {"an interrupted replicate of an earlier version",
       rep(1) + " && " + rep(2) + " && sed -i 's/^status,0$/status,143/' " + kRep2, "--merge",
       "line 7: status 143 (0: estimated, 1: stopped in its estimation expected; an interrupted replicate)"},
      // run.json and the CSV results of two runs, or a record tampered with.
      {"a record of more passes than the results", "sed -i 's/\"passes_run\": 2/\"passes_run\": 4/' run.json",
       "--replicates 2", "run.json: finished after 4 passes (to pass 4), the results in"},
      {"a record of other control passes", "sed -i 's/\"last_pass\": 2/\"last_pass\": 4/' run.json",
       "--replicates 2", "run.json: passes 1-4, the control file"},
      {"a tolerance of 5", tolerance("5"), "--replicates 2", "converge_tolerance 5 is not a tolerance"},
      {"a tolerance of -1", tolerance("-1"), "--replicates 2", "converge_tolerance -1 is not a tolerance"},
      {"a tolerance of 1e300", tolerance("1e300"), "--replicates 2", "converge_tolerance 1e+300 is not"},
      {"a tolerance that is text", tolerance("\"0.1\""), "--replicates 2",
       "is not a tolerance of --converge"},
      {"NaN in paths.csv", nan_in("paths.csv", "dim1_coef0"), "--replicates 2",
       "paths.csv, line 2, column 15 (dim1_coef0): not a number: \"NaN\""},
      {"an input named as a bootstrap file",
       "mv LEGVOTES.DAT bootstrap_weights.csv && sed -i '6s/^LEGVOTES.DAT/bootstrap_weights.csv/' "
       "KESTALSTART.DAT",
       "--replicates 2", "KESTALSTART.DAT, line 6: bootstrap_weights.csv is a file the bootstrap writes"},
      {"NaN in legislators.csv", nan_in("legislators.csv", "dim2"), "--replicates 2",
       "legislators.csv, line 2, column 13 (dim2): not a number: \"NaN\""},
  };
  for (const Case& c : cases) {
    TempDir t;
    const fs::path dir = t / "run";
    fs::copy(source_->path() / "run2", dir, fs::copy_options::recursive);
    if (!c.prepare.empty()) {
      ASSERT_EQ(sh("cd '" + dir.string() + "' && (" + c.prepare + ") > /dev/null 2>&1"), 0) << c.what;
    }
    const auto before = files_of(dir);
    std::string err;
    EXPECT_EQ(kestal("bootstrap '" + dir.string() + "' " + c.args, &err), 2) << c.what;
    EXPECT_TRUE(contains(err, c.message)) << c.what << ": " << err;
    EXPECT_TRUE(files_of(dir) == before) << c.what << ": a file changed";
  }
}

// The merge's statistics on replicates made by hand: the standard deviation
// (n - 1), the 2.5 % and 97.5 % percentiles by linear interpolation between
// order statistics (R's type 7), a row not estimated by one replicate counted
// out, a replicate whose estimation stopped left out of every row.
TEST(Merge, SpreadAndPercentilesOfHandMadeReplicates) {
  TempDir t;
  boot::FittedRun run;
  run.dir = t.path();
  run.fingerprint = "f";
  run.control.ns = 1;
  run.fitted.rows.resize(2);
  run.fitted.rows[0] = {1, "7", "A, B", "100", {0.5F, 0}};
  run.fitted.rows[1] = {1, "8", "C", "200", {-0.5F, 0}};
  run.fitted.beta = 5.0F;
  const std::vector<std::string> x0 = {"1", "2", "3", "4", "5"};
  for (int k = 1; k <= 6; ++k) {
    boot::ReplicateMeta m{4, k, "f", 2, "original", k == 6 ? 1 : 0, {}, {}, -1, 0, 0};
    boot::ReplicateValues v;
    if (k < 6) {
      v.rows = {{true, {x0[static_cast<std::size_t>(k - 1)], "NA"}}, {k != 2, {"0.25", "NA"}}};
      v.beta = std::to_string(k);
    }
    const fs::path d = boot::replicate_dir(t.path(), k);
    fs::create_directories(d);
    boot::write_replicate_file(d, m, v);
  }
  EXPECT_EQ(boot::merge_replicates(run, 6), 6);
  const std::string got = read_file(t / "bootstrap.csv");
  // Values 1..5: sd sqrt(2.5); h = 4 * 0.025 = 0.1 -> 1.1, h = 3.9 -> 4.9.
  EXPECT_EQ(got,
            "congress,id,name,party,dim1,dim1_sd,dim1_lo,dim1_hi,dim2,dim2_sd,dim2_lo,dim2_hi,replicates\n"
            "1,7,\"A, B\",100,0.5,1.5811388300841898,1.1000000000000001,4.9000000000000004,NA,NA,NA,NA,5\n"
            "1,8,C,200,-0.5,0,0.25,0.25,NA,NA,NA,NA,4\n");
  EXPECT_EQ(read_file(t / "bootstrap_weights.csv"),
            "parameter,estimate,sd,lo,hi,replicates\nbeta,5,1.5811388300841898,1.1000000000000001,"
            "4.9000000000000004,5\n");
}

using kestal::testing::Child;

const char* const kMerged[] = {"bootstrap.csv", "bootstrap_paths.csv", "bootstrap_rollcalls.csv",
                               "bootstrap_weights.csv"};

// The entries of DIR/bootstrap (names only).
std::set<std::string> boot_entries(const fs::path& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir / "bootstrap", ec))
    out.insert(e.path().filename().string());
  return out;
}

// A signal stops a bootstrap as it stops a run: the replicates finished
// before it are kept whole, the one it cut is discarded with its work
// directory, no later one runs, nothing is merged, exit 128 + the signal;
// the same command again runs only the missing replicates and merges what a
// bootstrap without the signal merges. A signal before the merge's renames
// leaves the earlier merged files.
TEST_F(Bootstrap, ASignalStopsTheBootstrapAndTheSameCommandResumesIt) {
  const fs::path straight = copy(2, "straight");
  ASSERT_EQ(kestal("bootstrap '" + straight.string() + "' --replicates 3 --seed 5 --threads 1 --quiet"), 0);
  const struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* point;
    int pauses_released;  // pauses let go before the signal (replicates that finish)
    int sig, status;
    std::set<std::string> kept;  // DIR/bootstrap afterwards
  } cases[] = {
      {"term in replicate 2 of 3",
       {"bootstrap", ".", "--replicates", "3", "--seed", "5", "--threads", "1", "--quiet"},
       "pass-2",
       1,
       SIGTERM,
       143,
       {"replicate-1"}},
      {"int in replicate 1 of 3",
       {"bootstrap", ".", "--replicates", "3", "--seed", "5", "--threads", "1", "--quiet"},
       "rollcalls-1",
       0,
       SIGINT,
       130,
       {}},
      {"term in a job array's task",
       {"bootstrap", ".", "--replicate", "2", "--seed", "5", "--quiet"},
       "pass-2",
       0,
       SIGTERM,
       143,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    const fs::path dir = t / "run";
    fs::copy(source_->path() / "run2", dir, fs::copy_options::recursive);
    const auto before = files_of(dir, false);
    Child child(dir, c.point, c.args);
    for (int i = 1; i <= c.pauses_released; ++i) {
      ASSERT_TRUE(child.reached());
      child.release();
      // The next pause is the next replicate's once this one is in place.
      while (!fs::exists(boot::replicate_dir(dir, i))) sched_yield();
    }
    ASSERT_TRUE(child.reached()) << "the bootstrap ended before " << c.point;
    child.signal(c.sig);
    child.delivered(c.sig);
    EXPECT_EQ(child.wait(), c.status) << read_file(dir / "console.err");
    EXPECT_EQ(boot_entries(dir), c.kept);
    for (const char* f : kMerged) EXPECT_FALSE(fs::exists(dir / f)) << f;
    auto after = files_of(dir, false);
    for (const char* f : {"console.out", "console.err"}) after.erase(f);
    EXPECT_TRUE(after == before) << "a file of the run changed";
    if (c.args[2] != "--replicates") continue;
    const std::string err = read_file(dir / "console.err");
    EXPECT_TRUE(contains(err, std::to_string(c.kept.size()) + " of 3 replicates are whole in")) << err;
    // Resumed: the missing replicates only, the same merge as without the signal.
    std::string resumed;
    ASSERT_EQ(kestal("bootstrap '" + dir.string() + "' --replicates 3 --seed 5 --threads 2", &resumed), 0);
    if (!c.kept.empty()) {
      EXPECT_TRUE(contains(resumed, "1 of 3 replicates (seed 5) already in")) << resumed;
    }
    for (const char* f : kMerged) EXPECT_EQ(read_file(dir / f), read_file(straight / f)) << f;
  }

  // The merge, interrupted before its renames: the earlier four files stay.
  const fs::path dir = copy(2, "merge");
  ASSERT_EQ(kestal("bootstrap '" + dir.string() + "' --replicates 2 --seed 5 --quiet"), 0);
  for (const char* f : kMerged) kestal::testing::write_file(dir / f, std::string("earlier ") + f + "\n");
  ASSERT_EQ(
      sh("cd '" + dir.string() + "' && '" + KESTAL_BIN + "' bootstrap . --replicate 3 --seed 5 --quiet"), 0);
  Child merge(dir, "bootstrap-merge", {"bootstrap", ".", "--merge", "--quiet"});
  ASSERT_TRUE(merge.reached());
  merge.signal(SIGINT);
  merge.delivered(SIGINT);
  EXPECT_EQ(merge.wait(), 130);
  for (const char* f : kMerged) EXPECT_EQ(read_file(dir / f), std::string("earlier ") + f + "\n") << f;
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().rfind(".bootstrap", 0), std::string::npos) << e.path();
}

// A bootstrap holds the run directory's lock: a run, an import, a second
// bootstrap or a merge there stops at once naming the bootstrap (its process
// and command); the tasks of a job array share the lock with each other but
// not with a run; a bootstrap stops while a run estimates there.
TEST_F(Bootstrap, ABootstrapHoldsTheRunDirectorysLock) {
  const fs::path dir = copy(2, "locked");
  const std::string d = "'" + dir.string() + "'";
  const auto expect_refused = [&](const std::string& args, const std::string& message) {
    std::string err;
    EXPECT_EQ(kestal(args, &err), 2) << args;
    EXPECT_TRUE(contains(err, message)) << args << ": " << err;
  };
  const std::string by_bootstrap =
      "a bootstrap is running in " + dir.string() + " (it holds the directory's lock)";
  {
    Child whole(dir, "pass-1", {"bootstrap", ".", "--replicates", "2", "--seed", "5", "--quiet"});
    ASSERT_TRUE(whole.reached());
    const auto before = files_of(dir, false);  // the replicates' work goes on beside
    for (const std::string& args : {"run " + d + " --quiet", "bootstrap " + d + " --replicates 2 --seed 6",
                                    "bootstrap " + d + " --replicate 7", "bootstrap " + d + " --merge"})
      expect_refused(args, by_bootstrap + "; it is process ");
    expect_refused("run " + d + " --quiet", "kestal bootstrap . --replicates 2 --seed 5 --quiet");
    EXPECT_TRUE(files_of(dir, false) == before);
    EXPECT_EQ(whole.wait(), 0);
  }
  {
    Child task(dir, "pass-1", {"bootstrap", ".", "--replicate", "1", "--seed", "8", "--quiet"});
    ASSERT_TRUE(task.reached());
    EXPECT_EQ(kestal("bootstrap " + d + " --replicate 2 --seed 8 --quiet"), 0);  // another task beside it
    expect_refused("run " + d + " --quiet", by_bootstrap);
    expect_refused("bootstrap " + d + " --merge", by_bootstrap);
    EXPECT_EQ(task.wait(), 0);
  }
  {
    Child run(dir, "pass-2", {"run", ".", "--quiet"});
    ASSERT_TRUE(run.reached());
    expect_refused("bootstrap " + d + " --replicates 2", "another run is estimating in " + dir.string());
    expect_refused("bootstrap " + d + " --replicate 3", "another run is estimating in " + dir.string());
    EXPECT_EQ(run.wait(), 0);
  }
}

// The merge's four files as one set under a file size limit (a full disk
// stands for it; SIGXFSZ ignored so that the write fails): the third file
// goes beyond it, none is replaced and no temporary stays. A disk that fills
// while the replicates run: the file named, the work directories removed.
TEST_F(Bootstrap, AFullDiskLeavesTheEarlierFilesWhole) {
  const fs::path dir = copy(2, "full");
  ASSERT_EQ(kestal("bootstrap '" + dir.string() + "' --replicates 2 --seed 5 --quiet"), 0);
  for (const char* f : kMerged) kestal::testing::write_file(dir / f, std::string("earlier ") + f + "\n");
  const auto before = files_of(dir);
  // 40 blocks of 512 bytes: bootstrap.csv and bootstrap_paths.csv fit,
  // bootstrap_rollcalls.csv (27 KB) does not.
  const std::string limited =
      "cd '" + dir.string() + "' && sh -c \"trap '' XFSZ; ulimit -f 40; '" + KESTAL_BIN;
  std::string err;
  EXPECT_EQ(sh(limited + "' bootstrap . --merge --quiet\" 2> err.txt"), 2);
  err = read_file(dir / "err.txt");
  fs::remove(dir / "err.txt");
  EXPECT_TRUE(contains(err,
                       "cannot write ./bootstrap_rollcalls.csv: File too large (the earlier bootstrap files "
                       "are left as they were)"))
      << err;
  EXPECT_TRUE(files_of(dir) == before) << "a file changed or a temporary stayed";

  const fs::path fresh = copy(2, "fresh");
  EXPECT_EQ(sh("cd '" + fresh.string() + "' && sh -c \"trap '' XFSZ; ulimit -f 40; '" + KESTAL_BIN +
               "' bootstrap . --replicates 2 --quiet\" 2> ../err.txt"),
            2);
  err = read_file(tmp_ / "err.txt");
  EXPECT_TRUE(contains(err,
                       "its estimation stopped: cannot write KESTL28.DAT: File too large (in its work "
                       "directory ./bootstrap/.work-"))
      << err;
  EXPECT_FALSE(contains(err, "bad input")) << err;
  EXPECT_EQ(boot_entries(fresh), std::set<std::string>{});
}

}  // namespace
