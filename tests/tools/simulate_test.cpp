// kestal-simulate, run as a program: reproducibility, the command line, and
// the files read back under the input layouts the loaders use.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cctype>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codec/codec.hpp"
#include "records/records.hpp"
#include "tools/truth_csv.hpp"

namespace {

namespace fs = std::filesystem;
using kestal::testing::read_csv;

// Six fixed-column .DAT files and four truth tables. The control file also names RCRESULT.DAT and
// LEGRESULT.DAT, which are not in this list.
const char* const kAllFiles[] = {
    "CONGRESS.DAT",    "RCSTART.DAT",           "RCVOTES.DAT",         "LEGSTART.DAT",    "LEGVOTES.DAT",
    "KESTALSTART.DAT", "TRUTH_LEGISLATORS.csv", "TRUTH_ROLLCALLS.csv", "TRUTH_PATHS.csv", "TRUTH_PARAMS.csv"};

// A status of 0 or more is the program's own exit code. The value -1 means it did not exit
// normally, for example because a signal ended it.
struct RunResult {
  int status = -1;
  std::string output;  // standard output and standard error
};

// Reads in binary so that comparisons see the exact bytes. A file that cannot be opened yields an
// empty string rather than an error, so callers that care must test for existence themselves.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits on newlines, so a final newline adds no extra empty element and the vector's size is the
// number of records. Trailing blanks are kept, which matters for the width checks.
std::vector<std::string> lines_of(const fs::path& p) {
  std::vector<std::string> out;
  std::istringstream in(slurp(p));
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Gives each test its own scratch directory under root_ and runs the real executable through the
// shell. run() reports whatever happened. simulate() builds on it for runs that must succeed, and
// returns the directory the files went to.
class SimulateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterized tests have slashes in both names, as in Configurations/SimulateSeedTest. Left
    // in place they would turn one directory name into a nested path.
    for (char& ch : name)
      if (ch == '/') ch = '_';
    // The process id keeps two copies of the suite (two builds' test runs)
    // out of each other's directories.
    root_ = fs::path(::testing::TempDir()) / ("kestal_simulate_" + std::to_string(::getpid()) + "_" + name);
    // A leftover directory from an interrupted run with the same process id would otherwise mix
    // old files into this one.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    // The error_code overload does not throw on a file system error, so a failed cleanup does not
    // fail a test that has passed.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Only forms the path and creates nothing. The bad-option test depends on that when it checks
  // that the directory does not exist.
  fs::path dir(const std::string& sub) const { return root_ / sub; }

  // Runs the simulator with `args`; --out is the caller's business.
  RunResult run(const std::vector<std::string>& args) const {
    // Each argument is wrapped in single quotes, which keeps a value with spaces such as "A TEST
    // TITLE" in one piece. An argument must therefore not contain a single quote itself.
    std::string cmd = std::string("'") + KESTAL_SIMULATE_BIN + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    // The captured output sits in root_, beside the --out directories and not inside them, so
    // capturing a message never creates the directory under test. Each run overwrites the previous
    // capture.
    const fs::path out = root_ / "output.txt";
    cmd += " > '" + out.string() + "' 2>&1";
    RunResult r;
    const int raw = std::system(cmd.c_str());
    // std::system returns a wait status, not an exit code: on Linux an exit code of 2 arrives as
    // 512. The macros must decode it before it can be compared.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.output = slurp(out);
    return r;
  }

  // Runs with `args` into dir(sub) and expects success.
  fs::path simulate(const std::string& sub, std::vector<std::string> args) const {
    args.push_back("--out");
    args.push_back(dir(sub).string());
    RunResult r = run(args);
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns a path. After a failure the caller still goes on, and the program's
    // output is in the message.
    EXPECT_EQ(r.status, 0) << r.output;
    return dir(sub);
  }

  fs::path root_;
};

// ---- Reproducibility ----

struct SeedCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* label;
  std::vector<std::string> args;
};

class SimulateSeedTest : public SimulateTest, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(SimulateSeedTest, SameSeedGivesByteIdenticalFilesAndAnotherSeedDiffers) {
  auto args = GetParam().args;
  // Copies the arguments on each call, so the three runs differ in nothing but the seed and the
  // output directory.
  auto with_seed = [&](const char* seed) {
    auto a = args;
    a.insert(a.end(), {"--seed", seed});
    return a;
  };
  const fs::path a = simulate("a", with_seed("12345"));
  const fs::path b = simulate("b", with_seed("12345"));
  const fs::path c = simulate("c", with_seed("12346"));
  for (const char* f : kAllFiles) {
    // Must come before the comparisons: slurp returns an empty string for a missing file, and two
    // missing files would compare equal.
    ASSERT_TRUE(fs::exists(a / f)) << f;
    EXPECT_FALSE(slurp(a / f).empty()) << f;
    EXPECT_EQ(slurp(a / f), slurp(b / f)) << f;
  }
  // The votes, the starts and the truth all depend on the seed.
  for (const char* f :
       {"RCVOTES.DAT", "LEGVOTES.DAT", "LEGSTART.DAT", "TRUTH_LEGISLATORS.csv", "TRUTH_ROLLCALLS.csv"})
    EXPECT_NE(slurp(a / f), slurp(c / f)) << f;
}

// Beyond the defaults, the rows switch on the options that change how data is drawn: a constant
// path with high turnover, a second chamber with moves between the two, and cubic paths with roll
// call starts taken from the truth.
INSTANTIATE_TEST_SUITE_P(
    Configurations, SimulateSeedTest,
    ::testing::Values(SeedCase{"defaults", {}},
                      SeedCase{"one_dim_constant", {"--dims", "1", "--degree", "0", "--turnover", "0.4"}},
                      SeedCase{"two_chambers", {"--chambers", "2", "--move", "0.5", "--tables"}},
                      SeedCase{"two_dim_cubic_truth_starts",
                               {"--dims", "2", "--degree", "3", "--rc-start", "truth", "--abstain", "0.2",
                                "--first-congress", "100", "--congresses", "6"}}),
    [](const auto& tp) { return std::string(tp.param.label); });

// ---- Command line ----

TEST_F(SimulateTest, HelpExitsZeroAndDocumentsEveryOption) {
  RunResult r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  // "--start " ends in a blank because the bare word is also the beginning of --start-beta and
  // --start-weight2, either of which would satisfy the search.
  for (const char* opt :
       {"--seed",     "--congresses", "--first-congress",   "--legislators", "--turnover",     "--rollcalls",
        "--dims",     "--degree",     "--weight2",          "--beta",        "--abstain",      "--start ",
        "--rc-start", "--start-beta", "--start-weight2",    "--title",       "--passes",       "--out",
        "--chambers", "--senators",   "--senate-rollcalls", "--move",        "--senate-shift", "--tables",
        "--help"})
    EXPECT_NE(r.output.find(opt), std::string::npos) << opt;
}

struct BadCase {
  std::vector<std::string> args;
  // Searched for as plain text in the combined output. For a stray positional argument it is that
  // word itself.
  const char* option;  // the option the message must name
};

class SimulateBadOptionTest : public SimulateTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SimulateBadOptionTest, ExitsTwoNamingTheOptionAndWritesNothing) {
  auto args = GetParam().args;
  // The case's own arguments come first, so in the row where --legislators has no value the next
  // word on the command line is --out. The message must still name --legislators.
  args.push_back("--out");
  args.push_back(dir("out").string());
  RunResult r = run(args);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find(GetParam().option), std::string::npos) << r.output;
  // The directory was never created by the test, so its absence shows that the options were
  // rejected before any output was set up.
  EXPECT_FALSE(fs::exists(dir("out")));
}

// Several rows are wrong only in combination. Congresses 190 to 201 (190 + 12 - 1) end on the
// number that is refused as a first congress. 500 legislators and 101 senators make 601, and 2000
// and 902 roll calls make 2902, the totals refused for one chamber. 600 legislators are accepted
// over 7 congresses in the files test, but not over 100.
INSTANTIATE_TEST_SUITE_P(
    Table, SimulateBadOptionTest,
    ::testing::Values(
        BadCase{{"--frobnicate", "1"}, "--frobnicate"}, BadCase{{"stray"}, "stray"},
        BadCase{{"--dims", "3"}, "--dims"}, BadCase{{"--dims", "0"}, "--dims"},
        BadCase{{"--degree", "4"}, "--degree"}, BadCase{{"--degree", "-1"}, "--degree"},
        BadCase{{"--legislators", "601"}, "--legislators"}, BadCase{{"--legislators", "0"}, "--legislators"},
        BadCase{{"--rollcalls", "2902"}, "--rollcalls"}, BadCase{{"--congresses", "x"}, "--congresses"},
        BadCase{{"--first-congress", "190", "--congresses", "12"}, "--congresses"},
        BadCase{{"--first-congress", "201"}, "--first-congress"},
        BadCase{{"--congresses", "100", "--legislators", "600"}, "--legislators"},
        BadCase{{"--congresses", "100", "--rollcalls", "1000"}, "--rollcalls"},
        BadCase{{"--seed", "-3"}, "--seed"}, BadCase{{"--seed", "12a"}, "--seed"},
        BadCase{{"--beta", "abc"}, "--beta"}, BadCase{{"--beta", "-1"}, "--beta"},
        BadCase{{"--weight2", "nan"}, "--weight2"}, BadCase{{"--turnover", "1.5"}, "--turnover"},
        BadCase{{"--abstain", "1"}, "--abstain"}, BadCase{{"--start", "-0.1"}, "--start"},
        BadCase{{"--rc-start", "random"}, "--rc-start"}, BadCase{{"--passes", "0"}, "--passes"},
        BadCase{{"--title", std::string(65, 'T')}, "--title"}, BadCase{{"--legislators"}, "--legislators"},
        BadCase{{"--start-beta=oops"}, "--start-beta"}, BadCase{{"--chambers", "3"}, "--chambers"},
        BadCase{{"--senators", "10"}, "--senators"},
        BadCase{{"--chambers", "2", "--legislators", "500", "--senators", "101"}, "--senators"},
        BadCase{{"--chambers", "2", "--rollcalls", "2000", "--senate-rollcalls", "902"},
                "--senate-rollcalls"},
        BadCase{{"--move", "1.5"}, "--move"}, BadCase{{"--senate-shift", "0.5"}, "--senate-shift"}),
    // Stable names (case number and option) so that the test list is the
    // same in every process.
    [](const ::testing::TestParamInfo<BadCase>& tp) {
      // The index keeps names unique where an option has several rows, and dashes are dropped
      // because test names may not contain them. The row with index 2 becomes case2_dims.
      std::string name = "case" + std::to_string(tp.index) + "_";
      for (const char* ch = tp.param.option; *ch; ++ch)
        if (std::isalnum(static_cast<unsigned char>(*ch))) name += *ch;
      return name;
    });

// Both spellings must lead to the same bytes in every output file, the control file included, so
// the parser may not treat them differently.
TEST_F(SimulateTest, OptionValueMayFollowAnEqualsSign) {
  const fs::path a = simulate("a", {"--seed=9", "--legislators=12", "--rollcalls=7"});
  const fs::path b = simulate("b", {"--seed", "9", "--legislators", "12", "--rollcalls", "7"});
  for (const char* f : kAllFiles) EXPECT_EQ(slurp(a / f), slurp(b / f)) << f;
}

// ---- The files under their layouts ----

struct FileCase {
  // first is the number of the first simulated congress, and legislators and rollcalls are counts
  // per congress. rc_truth chooses between true and zero starting coordinates for the roll calls.
  int dims, degree, first, congresses, legislators, rollcalls;
  bool rc_truth;
};

class SimulateFilesTest : public SimulateTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(SimulateFilesTest, FilesParseUnderTheInputLayoutsAndAgree) {
  const FileCase p = GetParam();
  // Inclusive: first 105 with 7 congresses gives 111.
  const int last = p.first + p.congresses - 1;
  // No start noise: the start coordinates are the truth rounded to 3 decimals.
  const fs::path d = simulate("run", {"--seed",           "77",
                                      "--dims",           std::to_string(p.dims),
                                      "--degree",         std::to_string(p.degree),
                                      "--first-congress", std::to_string(p.first),
                                      "--congresses",     std::to_string(p.congresses),
                                      "--legislators",    std::to_string(p.legislators),
                                      "--rollcalls",      std::to_string(p.rollcalls),
                                      "--rc-start",       p.rc_truth ? "truth" : "zero",
                                      "--start",          "0",
                                      "--abstain",        "0.2",
                                      "--passes",         "3",
                                      "--start-beta",     "4.5",
                                      "--start-weight2",  "0.75",
                                      "--title",          "A TEST TITLE"});
  // Reused for each record. The size checks inside the loops rely on every read replacing the
  // previous contents.
  std::vector<kestal::ReadField> f;

  // Congress table: record c describes congress c.
  {
    const kestal::Layout& lay = kestal::codec::CongressRecord::format().read_layout();
    auto lines = lines_of(d / "CONGRESS.DAT");
    // The table starts at congress 1 whatever the first simulated one is, because its rows are
    // found by position. With first 105 and 7 congresses it has 111 rows, the first 104 with zero
    // counts.
    ASSERT_EQ(static_cast<int>(lines.size()), last);
    for (int c = 1; c <= last; ++c) {
      kestal::read_record(lay, lines[c - 1], {"CONGRESS.DAT", c}, f);
      ASSERT_EQ(f.size(), 3u);
      EXPECT_EQ(f[0].i, c);
      EXPECT_EQ(f[1].i, c < p.first ? 0 : p.rollcalls);
      EXPECT_EQ(f[2].i, c < p.first ? 0 : p.legislators);
    }
  }

  // Roll calls: coordinates and votes in lockstep.
  std::map<std::pair<int, int>, std::vector<double>> truth_rc;
  for (const auto& r : read_csv(d / "TRUTH_ROLLCALLS.csv"))
    truth_rc[{static_cast<int>(r[0]), static_cast<int>(r[1])}] = {r[2], r[3], r[4], r[5]};
  // The map would silently merge repeated keys, so the size check also proves that each pair of
  // congress and roll call occurs once.
  ASSERT_EQ(truth_rc.size(), static_cast<std::size_t>(p.congresses * p.rollcalls));

  // The roll call index is zero-based and each string has one character per legislator. It is
  // filled here and read back below, when the legislators' rows are compared with it.
  std::map<int, std::vector<std::string>> rc_votes;  // congress -> roll call -> digits by legislator
  {
    const kestal::Layout& coord = kestal::codec::RollCallStart::format().read_layout();
    const kestal::Layout& votes = kestal::codec::RollCallVotes::format().read_layout();
    auto cl = lines_of(d / "RCSTART.DAT");
    auto vl = lines_of(d / "RCVOTES.DAT");
    ASSERT_EQ(cl.size(), static_cast<std::size_t>(p.congresses * p.rollcalls));
    ASSERT_EQ(vl.size(), cl.size());
    for (std::size_t j = 0; j < cl.size(); ++j) {
      // Rows are grouped by congress, then ordered by roll call from 1. With 30 roll calls and
      // first congress 1, j = 31 gives congress 2, roll call 2.
      const int c = p.first + static_cast<int>(j) / p.rollcalls;
      const int jj = static_cast<int>(j) % p.rollcalls + 1;
      kestal::read_record(coord, cl[j], {"RCSTART.DAT", static_cast<long>(j + 1)}, f);
      ASSERT_EQ(f.size(), 6u);
      EXPECT_EQ(f[0].i, c);
      EXPECT_EQ(f[1].i, jj);
      const auto& t = truth_rc.at({c, jj});
      for (int q = 0; q < 4; ++q) {
        if (p.dims == 1 && q >= 2) {
          EXPECT_EQ(t[q], 0.0);
        }
        const double expect = p.rc_truth ? t[q] : 0.0;
        // Rounding to three decimals moves a value by at most 0.0005. The extra 1e-6 absorbs
        // floating-point error in the comparison.
        EXPECT_NEAR(f[2 + q].r, expect, 0.0005 + 1e-6) << "roll call " << c << "/" << jj << " field " << q;
      }
      kestal::read_record(votes, vl[j], {"RCVOTES.DAT", static_cast<long>(j + 1)}, f, 2);
      EXPECT_EQ(f[0].i, c);
      EXPECT_EQ(f[1].i, jj);
      // A row may be shorter than its full width, since blanks at its end can be missing. The
      // digits are therefore padded back to one per legislator. The min guards substr, which
      // throws when the start lies past the end.
      ASSERT_LE(vl[j].size(), static_cast<std::size_t>(10 + p.legislators));
      std::string digits = vl[j].substr(std::min<std::size_t>(10, vl[j].size()));
      digits.resize(p.legislators, ' ');
      rc_votes[c].push_back(digits);
    }
  }

  // Legislator rows and their votes in lockstep.
  std::map<std::pair<int, int>, std::vector<double>> truth_leg;  // (congress, id) -> party, t, x1, x2
  for (const auto& r : read_csv(d / "TRUTH_LEGISLATORS.csv"))
    truth_leg[{static_cast<int>(r[0]), static_cast<int>(r[1])}] = {r[2], r[3], r[4], r[5]};
  {
    const kestal::Layout& leg = kestal::codec::LegislatorRecord::format().read_layout();
    const kestal::Layout& votes = kestal::codec::LegislatorVotes::format().read_layout();
    auto ll = lines_of(d / "LEGSTART.DAT");
    auto vl = lines_of(d / "LEGVOTES.DAT");
    ASSERT_EQ(ll.size(), static_cast<std::size_t>(p.congresses * p.legislators));
    ASSERT_EQ(vl.size(), ll.size());
    // As for the roll calls, equal sizes show that no id occurs twice in one congress.
    ASSERT_EQ(truth_leg.size(), ll.size());
    std::vector<kestal::ReadField> g;
    std::set<int> region1_seen, other_seen;
    for (std::size_t i = 0; i < ll.size(); ++i) {
      const int c = p.first + static_cast<int>(i) / p.legislators;
      // Zero-based position within the congress. It is also this legislator's column in every roll
      // call row of that congress, so the order of the rows is part of the file format.
      const int k = static_cast<int>(i) % p.legislators;
      kestal::read_record(leg, ll[i], {"LEGSTART.DAT", static_cast<long>(i + 1)}, f);
      ASSERT_EQ(f.size(),
                26u);  // 4 integers, 7 characters, party, 11 characters, 2 reals, the trailing integer
      // 23 counts the fields ahead of the votes: 4 integers, 7 characters, the party and 11
      // characters. The party is therefore at index 11, and in the start file the two coordinates
      // follow at 23 and 24.
      kestal::read_record(votes, vl[i], {"LEGVOTES.DAT", static_cast<long>(i + 1)}, g, 23);
      // congress, id, state, district, party.
      const int id = f[1].i;
      EXPECT_EQ(f[0].i, c);
      EXPECT_GE(id, 10000);
      EXPECT_LE(id, 99999);
      EXPECT_GE(f[2].i, 1);
      EXPECT_GE(f[3].i, 1);
      const int party = f[11].i;
      EXPECT_TRUE(party == 100 || party == 200) << party;
      EXPECT_EQ(f[25].i, 0);
      for (int q : {0, 1, 2, 3, 11}) EXPECT_EQ(g[q].i, f[q].i) << "row " << i + 1 << " field " << q;
      // The identifying text is the same in both files: columns 1-40.
      EXPECT_EQ(vl[i].substr(0, 40), ll[i].substr(0, 40));
      // Columns 17-23 hold the state's name and columns 30-40 the legislator's.
      const std::string stname = ll[i].substr(16, 7);
      const std::string name = ll[i].substr(29, 11);
      EXPECT_NE(stname, std::string(7, ' '));
      for (char ch : name) EXPECT_TRUE((ch >= 'A' && ch <= 'Z') || ch == ' ') << name;
      EXPECT_TRUE(name[0] >= 'A' && name[0] <= 'Z') << name;
      const int st = f[2].i;
      bool region1 = (st >= 40 && st <= 49) || st == 51 || st == 53 || st == 54;
      (region1 ? region1_seen : other_seen).insert(st);

      // Start coordinates: truth rounded (no noise asked for); dimension 2 is 0 in one dimension.
      const auto& t = truth_leg.at({c, id});
      EXPECT_EQ(t[0], party);
      EXPECT_NEAR(f[23].r, t[2], 0.0005 + 1e-6);
      EXPECT_NEAR(f[24].r, t[3], 0.0005 + 1e-6);
      if (p.dims == 1) {
        EXPECT_EQ(f[24].r, 0.0f);
      }
      // The true positions stay within a radius of 0.85. The noisy-start test below depends on
      // this bound.
      EXPECT_LE(t[2] * t[2] + t[3] * t[3], 0.85 * 0.85 + 1e-5);

      // Votes: digit jj of the row equals digit k of roll call jj, blanks included.
      ASSERT_LE(vl[i].size(), static_cast<std::size_t>(40 + p.rollcalls));
      std::string digits = vl[i].substr(std::min<std::size_t>(40, vl[i].size()));
      digits.resize(p.rollcalls, ' ');
      for (int jj = 0; jj < p.rollcalls; ++jj) {
        // The two vote files are transposes of each other: one row per legislator here, one row
        // per roll call there. The earlier size checks make these indexes valid.
        ASSERT_EQ(digits[jj], rc_votes[c][jj][k])
            << "congress " << c << " legislator " << k + 1 << " roll call " << jj + 1;
        // The blank is a legal code, while 7 and 8 are not.
        EXPECT_NE(std::string("1234569 0").find(digits[jj]), std::string::npos) << digits[jj];
      }
    }
    // Smaller cases may draw states from one group only by chance, so both groups are required
    // only from 40 legislators up.
    if (p.legislators >= 40) {
      EXPECT_FALSE(region1_seen.empty());
      EXPECT_FALSE(other_seen.empty());
    }
  }

  // Control file.
  {
    auto lines = lines_of(d / "KESTALSTART.DAT");
    // Seven file names, the title, the run parameters and the weights, found by position, so their
    // order is fixed.
    ASSERT_EQ(lines.size(), 10u);
    const char* names[] = {"RCSTART.DAT",  "RCRESULT.DAT", "LEGSTART.DAT", "LEGRESULT.DAT",
                           "CONGRESS.DAT", "LEGVOTES.DAT", "RCVOTES.DAT"};
    for (int n = 0; n < 7; ++n) EXPECT_EQ(lines[n], names[n]);
    EXPECT_EQ(lines[7], "A TEST TITLE");
    kestal::read_record(kestal::codec::RunParameters::format().read_layout(), lines[8],
                        {"KESTALSTART.DAT", 9}, f);
    EXPECT_EQ(lines[8].size(), 30u);
    // The final 3 is the value passed as --passes, and the fourth entry is the last congress, not
    // the number of congresses.
    const int expect[6] = {p.dims, p.degree, p.first, last, 1, 3};
    for (int q = 0; q < 6; ++q) EXPECT_EQ(f[q].i, expect[q]) << q;
    kestal::read_record(kestal::codec::Weights::format().read_layout(), lines[9], {"KESTALSTART.DAT", 10}, f);
    // Each dimension has one weight of 8 columns, so the line is 8 characters long in one
    // dimension and 16 in two.
    EXPECT_EQ(lines[9].size(), static_cast<std::size_t>(8 * p.dims));
    // Exact comparison works because 4.5 and 0.75 have exact binary representations.
    EXPECT_EQ(f[0].r, 4.5f);
    if (p.dims == 2) {
      EXPECT_EQ(f[1].r, 0.75f);
    }
  }
}

// Together the rows cover both dimensions, all four degrees, and runs that start at congress 1 or
// much later. The last one uses 600 legislators, one below the count the option table refuses.
INSTANTIATE_TEST_SUITE_P(Configurations, SimulateFilesTest,
                         ::testing::Values(FileCase{1, 0, 1, 3, 45, 30, false},
                                           FileCase{2, 1, 1, 4, 50, 25, true},
                                           FileCase{1, 2, 100, 5, 12, 9, true},
                                           FileCase{2, 3, 105, 7, 600, 3, false}),
                         [](const auto& tp) {
                           const FileCase& c = tp.param;
                           return "dims" + std::to_string(c.dims) + "_degree" + std::to_string(c.degree) +
                                  "_first" + std::to_string(c.first) + "_leg" +
                                  std::to_string(c.legislators) + (c.rc_truth ? "_rctruth" : "_rczero");
                         });

// With neither --start-beta nor --start-weight2 given, the control file must carry the values of
// --beta and --weight2. Two weights on the line mean the default run has two dimensions.
TEST_F(SimulateTest, DefaultStartWeightsAreTheTrueOnes) {
  const fs::path d = simulate("run", {"--beta", "7.25", "--weight2", "0.3"});
  auto lines = lines_of(d / "KESTALSTART.DAT");
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[9], "  7.2500  0.3000");
}

// ---- The model behind the votes ----

// Oracle: the voting model evaluated from the truth files. Cast votes grouped
// by their predicted yea probability must show that share of yeas.
TEST_F(SimulateTest, VotesFollowTheModelProbability) {
  for (const char* dims : {"1", "2"}) {
    SCOPED_TRACE(std::string("dims ") + dims);
    const std::string sub = std::string("d") + dims;
    const fs::path d = simulate(
        sub, {"--seed", "2024", "--dims", dims, "--degree", "2", "--congresses", "3", "--legislators", "200",
              "--rollcalls", "150", "--beta", "4", "--weight2", "0.7", "--abstain", "0.1"});
    std::map<std::pair<int, int>, std::vector<double>> rc;
    for (const auto& r : read_csv(d / "TRUTH_ROLLCALLS.csv"))
      rc[{static_cast<int>(r[0]), static_cast<int>(r[1])}] = {r[2], r[3], r[4], r[5]};
    // Row i here is matched with row i of LEGVOTES.DAT by position alone, so both files must list
    // legislators in the same order.
    std::vector<std::vector<double>> legs = read_csv(d / "TRUTH_LEGISLATORS.csv");  // in row order
    // The weight enters the model squared: 0.7 * 0.7 = 0.49. Zero removes the second dimension in
    // the one-dimensional run.
    const double w2 = std::string(dims) == "2" ? 0.49 : 0.0;
    auto lv = lines_of(d / "LEGVOTES.DAT");
    ASSERT_EQ(lv.size(), legs.size());

    constexpr int kBins = 5;
    double predicted[kBins] = {}, yeas[kBins] = {}, cast[kBins] = {};
    long not_voting = 0, all = 0;
    std::map<char, long> count;
    for (std::size_t i = 0; i < legs.size(); ++i) {
      const int c = static_cast<int>(legs[i][0]);
      const double x1 = legs[i][4], x2 = legs[i][5];
      for (int jj = 1; jj <= 150; ++jj) {
        // Roll call 1 is at index 40, right after the identifying columns. A position past the end
        // of the row counts as a blank.
        const char v = jj + 39 < static_cast<int>(lv[i].size()) ? lv[i][jj + 39] : ' ';
        ++count[v];
        ++all;
        if (v == '0' || v == '9' || v == ' ') {
          ++not_voting;
          continue;
        }
        const auto& r = rc.at({c, jj});
        // r[1] is the midpoint between the two outcomes and r[0] the offset from it: yea lies at
        // r[1] - r[0] and nay at r[1] + r[0]. The a values are distances to yea, the b values
        // distances to nay.
        const double a1 = x1 - r[1] + r[0], b1 = x1 - r[1] - r[0];
        const double a2 = x2 - r[3] + r[2], b2 = x2 - r[3] - r[2];
        const double uy = -(a1 * a1 + w2 * a2 * a2), un = -(b1 * b1 + w2 * b2 * b2);
        // 0.5 * erfc(-z / sqrt(2)) is the normal distribution function at z, here with z = 4 *
        // (exp(uy) - exp(un)), where 4 is the --beta of the run. A legislator equally far from
        // both outcomes gets exactly 0.5.
        const double pyea = 0.5 * std::erfc(-4.0 * (std::exp(uy) - std::exp(un)) / std::sqrt(2.0));
        // A probability of 0.37 goes to bin 1 (0.37 * 5 = 1.85). The min keeps a probability of
        // exactly 1 in the last bin instead of one past the end.
        const int bin = std::min(kBins - 1, static_cast<int>(pyea * kBins));
        predicted[bin] += pyea;
        cast[bin] += 1;
        yeas[bin] += (v >= '1' && v <= '3') ? 1 : 0;
      }
    }
    for (int b = 0; b < kBins; ++b) {
      // Keeps the divisions below away from zero and the tolerance tight. At 500 votes it is 4 *
      // sqrt(0.25 / 500), about 0.09. The 0.25 is the largest value p * (1 - p) can take, so the
      // bound holds in every bin.
      ASSERT_GT(cast[b], 500) << "bin " << b;
      const double mean_p = predicted[b] / cast[b];
      const double share = yeas[b] / cast[b];
      // Four standard errors of a binomial share.
      EXPECT_NEAR(share, mean_p, 4 * std::sqrt(0.25 / cast[b])) << "bin " << b;
    }
    // Not-voting share and the spread of the digits.
    EXPECT_NEAR(static_cast<double>(not_voting) / static_cast<double>(all), 0.1, 0.01);
    // Code 9 is the most common way of not voting, but 0 and blank must both occur. Among cast
    // votes, 1 outnumbers the other yea codes together and 6 the other nay codes together.
    EXPECT_GT(count['9'], count['0'] + count[' ']);
    EXPECT_GT(count['0'], 0);
    EXPECT_GT(count[' '], 0);
    EXPECT_GT(count['1'], count['2'] + count['3']);
    EXPECT_GT(count['6'], count['4'] + count['5']);
    for (char ch : {'2', '3', '4', '5'}) EXPECT_GT(count[ch], 0) << ch;
    for (char ch : {'7', '8'}) EXPECT_EQ(count[ch], 0) << ch;
  }
}

// The time value of each row spaces the legislator's served congresses evenly
// on [-1, 1]; members serve runs of congresses and some come back after a gap.
TEST_F(SimulateTest, ServiceRunsReturnsAndTimeValues) {
  const fs::path d = simulate("run", {"--seed", "5", "--congresses", "12", "--legislators", "80",
                                      "--turnover", "0.3", "--degree", "3"});
  // Rows are appended in file order. The checks below need each legislator's congresses to be in
  // ascending order.
  std::map<int, std::vector<std::pair<int, double>>> by_id;  // id -> (congress, t)
  double party_sum[2] = {}, party_n[2] = {};
  for (const auto& r : read_csv(d / "TRUTH_LEGISLATORS.csv")) {
    by_id[static_cast<int>(r[1])].push_back({static_cast<int>(r[0]), r[3]});
    const int p = r[2] == 100 ? 0 : 1;
    party_sum[p] += r[4];
    party_n[p] += 1;
  }
  int returners = 0, long_servers = 0;
  for (const auto& [id, rows] : by_id) {
    const int n = static_cast<int>(rows.size());
    for (int l = 0; l < n; ++l) {
      // Spacing counts congresses served, not calendar distance: service in 3, 4 and 9 gives -1, 0
      // and 1. A single congress gives -1, which also avoids dividing by zero.
      const double t = n == 1 ? -1.0 : -1.0 + l * 2.0 / (n - 1);
      EXPECT_NEAR(rows[l].second, t, 1e-6) << "id " << id << " row " << l;
      if (l > 0 && rows[l].first > rows[l - 1].first + 1) ++returners;
    }
    if (n >= 4) ++long_servers;
  }
  EXPECT_GT(returners, 0);
  EXPECT_GT(long_servers, 0);
  // On the first dimension party 100 averages clearly to the negative side and party 200 to the
  // positive side.
  EXPECT_LT(party_sum[0] / party_n[0], -0.2);
  EXPECT_GT(party_sum[1] / party_n[1], 0.2);

  // The coefficients of TRUTH_PATHS reproduce the positions (degree 3 Legendre).
  std::map<int, std::vector<double>> path;
  for (const auto& r : read_csv(d / "TRUTH_PATHS.csv")) path[static_cast<int>(r[0])] = r;
  for (const auto& r : read_csv(d / "TRUTH_LEGISLATORS.csv")) {
    const auto& c = path.at(static_cast<int>(r[1]));
    const double t = r[3];
    // Legendre polynomials of degree 0 to 3. At t = 1 all four are 1, so the position is the plain
    // sum of the coefficients. Those of dimension 1 start at column 5 and those of dimension 2 at
    // column 9.
    const double P[4] = {1, t, (3 * t * t - 1) / 2, (5 * t * t * t - 3 * t) / 2};
    double x1 = 0, x2 = 0;
    for (int k = 0; k < 4; ++k) {
      x1 += c[5 + k] * P[k];
      x2 += c[9 + k] * P[k];
    }
    EXPECT_NEAR(x1, r[4], 1e-5);
    EXPECT_NEAR(x2, r[5], 1e-5);
  }
}

TEST_F(SimulateTest, NoTurnoverKeepsTheSameMembersInTheSameOrder) {
  const fs::path d = simulate("run", {"--congresses", "3", "--legislators", "30", "--turnover", "0"});
  auto lines = lines_of(d / "LEGSTART.DAT");
  ASSERT_EQ(lines.size(), 90u);
  for (int k = 0; k < 30; ++k) {
    // The comparison skips the first four columns, which hold the congress number and so differ
    // between the blocks of 30 rows.
    EXPECT_EQ(lines[30 + k].substr(4, 36), lines[k].substr(4, 36));
    EXPECT_EQ(lines[60 + k].substr(4, 36), lines[k].substr(4, 36));
  }
}

// Start noise that would carry legislators outside the unit circle (where
// the estimation warns) leaves every start inside it, in one and two
// dimensions.
TEST_F(SimulateTest, NoisyStartsStayInsideTheUnitCircle) {
  for (const char* dims : {"1", "2"}) {
    const fs::path d = simulate(std::string("noisy") + dims,
                                {"--seed", "3", "--dims", dims, "--start", "0.8", "--legislators", "40"});
    // The loop below takes the two start coordinates from columns 41-47 and 48-54 and keeps the
    // greatest distance from the origin.
    double largest = 0;
    for (const std::string& l : lines_of(d / "LEGSTART.DAT"))
      largest = std::max(largest, std::hypot(std::stod(l.substr(40, 7)), std::stod(l.substr(47, 7))));
    EXPECT_LE(largest, 1.0) << dims;
    // True positions reach no further than 0.85, so a start beyond 0.9 can only come from the
    // noise. Without this check, a run that ignored --start would pass.
    EXPECT_GT(largest, 0.9) << dims;  // the noise did reach the circle
  }
}

}  // namespace
