// The loaders and the start-up, run through the program on small fixtures
// (with npass1 > npass2, so only the loading runs), and the store they leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "control/control.hpp"
#include "input/input.hpp"
#include "likelihood/likelihood.hpp"
#include "store/store.hpp"
#include "support/fixture.hpp"
#include "support/test_run.hpp"
#include "support/text_match.hpp"

namespace kestal {
namespace {

using testing::Fixture;
using testing::read_file;
using testing::read_lines;
using testing::replace_line;
using testing::RunResult;
using testing::TempDir;

// The tests write a small Fixture into a temporary directory, often with one thing changed, and
// load it in one of two ways. Some run KESTAL_BIN there and compare its exit status, its output
// and the files it leaves. Others go through load_in_process and look into the store itself.
// Fixture fields must be changed before write, which puts them on disk; damage that a Fixture
// cannot express is done afterwards by editing the written files. The UTF-8 test at the end does
// not use loading_only, because it needs rows in a result file.
Fixture loading_only(Fixture f) {
  f.npass1 = 2;
  f.npass2 = 1;
  return f;
}

// Loads a fixture into st in this process (the console and run log of
// `files` in memory).
void load_in_process(Store& st, Files& files, const Fixture& f, const TempDir& dir) {
  // The files must be on disk before startup, which takes them from files.dir. The calls below
  // then run in a fixed order: startup fills in, init_store prepares the store, and load_all needs
  // both.
  f.write(dir.path());
  files.console.open_memory();
  files.log.open_memory();
  files.dir = dir.path();  // the run's files are taken there
  InputFiles in;
  Clock start;
  startup(st, files, in, start);
  init_store(st);
  load_all(st, files, in);
  files.dir.clear();
}

using Loading = testing::RunTest;

TEST_F(Loading, EchoesControlLinesAndTotalsInOrder) {
  TempDir dir;
  // Two congresses with 8 legislators and 6 roll calls each, which gives the totals checked below:
  // 2 x 6 = 12 roll calls and 2 x 8 = 16 legislator rows.
  loading_only(Fixture::small(2, 8, 6)).write(dir.path());
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto log = read_lines(dir / "KESTL21.DAT");
  ASSERT_EQ(log.size(), 15u);
  // Names and title are echoed padded with blanks to 64 columns: 11 + 53 for a file name, 16 + 48
  // for the title.
  EXPECT_EQ(log[0], "RCSTART.DAT" + std::string(53, ' '));
  EXPECT_EQ(log[6], "RCVOTES.DAT" + std::string(53, ' '));
  EXPECT_EQ(log[7], "TEST LEGISLATURE" + std::string(48, ' '));
  // Six fields of five columns. The third and fourth are the first and last congress, and the
  // closing 2 and 1 are the npass1 and npass2 set by loading_only.
  EXPECT_EQ(log[8], "    2    1    1    2    2    1");
  EXPECT_EQ(log[9], "  5.0000  0.5000");
  EXPECT_EQ(log[10], " NUMBER OF CONGRESSES     2");
  EXPECT_EQ(log[11], " TOTAL ROLL CALLS 01-108      12");
  EXPECT_EQ(log[12], " TOTAL LEGISLATORS 01-108     16");
  EXPECT_TRUE(testing::is_start_time_line(log[13]));
  EXPECT_TRUE(testing::is_end_time_line(log[14]));
  // The console shows the same lines; the time lines come first there.
  const auto con = read_lines(dir / "console.out");
  ASSERT_EQ(con.size(), 15u);
  // Only the first 13 lines can be compared one to one, since the last two lines of the log hold
  // times.
  for (int n = 0; n < 13; ++n) EXPECT_EQ(con[static_cast<std::size_t>(n)], log[static_cast<std::size_t>(n)]);
  // No pass ran: the result files are empty.
  EXPECT_EQ(read_file(dir / "KESTL28.DAT"), "");
  EXPECT_EQ(read_file(dir / "LEGRESULT.DAT"), "");
}

TEST_F(Loading, OneDimensionEchoesOneWeight) {
  TempDir dir;
  Fixture f = loading_only(Fixture::small());
  f.ns = 1;
  f.write(dir.path());
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  // With two dimensions this line also shows 0.5000; with one, the second weight has to be left
  // out.
  EXPECT_EQ(read_lines(dir / "KESTL21.DAT")[9], "  5.0000");
}

// Minority shares against the single-precision 0.025, and the vote classes.
TEST_F(Loading, VoteFlagsAndMinorityShare) {
  struct Case {
    int nays, yeas;
    int rcok;
  };
  // The shares are 1/40 = 0.025, 2/80 = 0.025 and 1/39 = 0.0256, so a share equal to the limit
  // gives 0 and only one above it gives 1. The last case has no votes at all, where the share
  // would be 0/0, and must give 0 too.
  const Case cases[] = {{1, 39, 0}, {2, 78, 0}, {1, 38, 1}, {0, 0, 0}};
  Fixture f;
  f.nlast = 1;
  // The largest case needs 2 + 78 = 80 voters; in the smaller ones the remaining legislators are
  // left blank.
  const int n = 80;
  f.congresses.push_back({1, 4, n});
  for (int jj = 1; jj <= 4; ++jj) f.rcs.push_back({1, jj, 0, 0, 0, 0});
  for (int k = 1; k <= n; ++k) {
    Fixture::Row r;
    r.id = k;
    for (const Case& c : cases) {
      if (c.nays + c.yeas == 0) {
        // The index k % 4 runs through 1, 2, 3, 0, so all four digits that count as not voting
        // occur in this column.
        r.votes += "0789"[k % 4];  // nobody votes
      } else {
        // The nays come first, then the yeas, then blanks. For the first case legislator 1 gets
        // '5', 2 to 40 get '2' and 41 to 80 get a blank.
        r.votes += k <= c.nays ? '5' : (k <= c.nays + c.yeas ? '2' : ' ');
      }
    }
    f.rows.push_back(r);
  }
  TempDir dir;
  load_in_process(st, files, f, dir);
  // Roll calls count from 1 and the array from 0, so roll call j belongs to cases[j - 1].
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(st.rcok(j), cases[j - 1].rcok) << "roll call " << j;
  // Digits 1-3 yea, 4-6 nay, 0, 7-9 and blank not voting, on both sides.
  EXPECT_EQ(st.lyea(2, 2), 0);
  EXPECT_EQ(st.lmiss(2, 2), 0);     // '5': nay
  EXPECT_EQ(st.lyea(10, 2), 1);     // '2': yea
  EXPECT_EQ(st.lmiss(80, 3), 1);    // blank: not voting
  EXPECT_EQ(st.mismatch(1).jj, 0);  // the two vote files agree
  // The store holds the votes twice, by roll call in lcol and by legislator in lrow. Each vote
  // must read the same from both, with the legislator as position in the first and the roll call
  // as position in the second. Positions start at 0, hence the k - 1 and jj - 1.
  for (int k = 1; k <= n; ++k) {
    for (int jj = 1; jj <= 4; ++jj) {
      EXPECT_EQ(vote_at(st.lcol(1, jj), k - 1), vote_at(st.lrow(k), jj - 1));
    }
  }
}

TEST_F(Loading, RepeatedLegislatorKeepsBothRowsAndIndexesTheLast) {
  Fixture f = Fixture::small(1, 4, 3);
  // Rows 2 and 4 of the file now share one identification number in congress 1. Both still count
  // as rows, but rowof has room for one row per number and congress, so the later row 4 is the one
  // it finds.
  f.rows[3].id = f.rows[1].id;
  f.rows[3].state = f.rows[1].state;
  TempDir dir;
  load_in_process(st, files, f, dir);
  EXPECT_EQ(st.nlegtot, 4);
  EXPECT_EQ(st.nlegc(1), 4);
  EXPECT_EQ(st.rowof(f.rows[1].id, 1), 4);
  EXPECT_TRUE(st.present(f.rows[1].id, 1));
  // The fixture has one congress, so the number must not appear present in the next.
  EXPECT_FALSE(st.present(f.rows[1].id, 2));
}

TEST_F(Loading, ShortVoteRecordReadsAsNotVoting) {
  Fixture f = Fixture::small(1, 4, 5);
  // The two digits left belong to roll calls 1 and 2 and must keep their places; roll calls 3 to 5
  // lie past the end of the record.
  f.rows[0].votes = "16";  // three digits missing
  TempDir dir;
  load_in_process(st, files, f, dir);
  EXPECT_EQ(st.lmiss(1, 3), 1);
  EXPECT_EQ(st.lmiss(1, 5), 1);
  EXPECT_EQ(st.lyea(1, 1), 1);
}

// Mismatches of identifying codes: exact console text, three numbers, also on
// standard error, exit 1; the load fails before any result file is replaced,
// so the previous run log stays as it was.
TEST_F(Loading, MismatchOfIdentifyingCodesStops) {
  struct Case {
    const char* field;
    std::string message;
  };
  // The numbers in a message are the record, the identification number in the legislator file and
  // the one in the vote file. Only the first case changes the number, to 1099, so the other three
  // show 1003 twice.
  const Case cases[] = {{"id", " FATAL MISMATCH ON LEGISLATORS      3   1003   1099"},
                        {"state", " MISMATCH ON STATE CODES      3   1003   1003"},
                        {"dist", " MISMATCH ON CONGRESSIONAL DISTRICT CODES      3   1003   1003"},
                        {"party", " MISMATCH ON PARTY CODES      3   1003   1003"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TempDir dir;
    const Fixture f = loading_only(Fixture::small(1, 6, 4));
    f.write(dir.path());
    auto lines = read_lines(dir / "LEGVOTES.DAT");
    // A reference, so the edits below change the element of lines that is written back.
    std::string& l = lines[2];
    const std::string field = c.field;
    // Each replacement is as long as the field it covers, so the columns behind it do not shift
    // and only this one field disagrees.
    if (field == "id") l.replace(4, 6, "  1099");
    if (field == "state") l.replace(10, 3, " 77");
    if (field == "dist") l.replace(13, 2, "77");
    if (field == "party") l.replace(24, 4, " 777");
    std::string s;
    for (const auto& x : lines) s += x + "\n";
    testing::write_file(dir / "LEGVOTES.DAT", s);
    // Stands in for the log of an earlier run, so that a log replaced too early can be noticed.
    testing::write_file(dir / "KESTL21.DAT", "PREVIOUS RUN LOG\n");
    const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.message + "\n"), std::string::npos) << r.out;
    // On standard error the program's prefix takes the place of the message's leading blank. The
    // comparison is exact, so nothing else may be printed there.
    EXPECT_EQ(r.err, "kestal: " + c.message.substr(1) + "\n");
    EXPECT_EQ(read_file(dir / "KESTL21.DAT"), "PREVIOUS RUN LOG\n");
  }
}

// Bad input stops with a message naming the file, the line and the columns,
// and a non-zero status; nothing is estimated.
TEST_F(Loading, BadInputStopsWithAClearMessage) {
  struct Case {
    const char* what;
    std::string file;  // file to change ("" = control file line)
    int line;
    std::string text;    // new text of the line ("<remove>" removes the file)
    std::string expect;  // searched in standard error (testing::wildcard_search)
  };
  // The columns in the expected texts count from 1. In "   1    2 16x6" the votes start at column
  // 11, so the x is at 13. Neighbouring fields may touch: in "    2    120000    1" columns 11-15
  // hold 20000. Texts with a NUL need an explicit length, because a string built from a plain
  // literal would end at the NUL. The /dev/zero case names an input that never ends a line, so
  // only the length limit can stop the reading.
  const Case cases[] = {
      {"missing control file", "KESTALSTART.DAT", 0, "<remove>", "control file KESTALSTART.DAT"},
      {"missing input file", "LEGVOTES.DAT", 0, "<remove>", "legislator vote file LEGVOTES.DAT (channel 23)"},
      {"malformed coordinate", "LEGSTART.DAT", 3,
       "   1  1003 41 3 STATE    100 MEMBER3     ab.cde  0.000    0",
       "LEGSTART.DAT, line 3, columns 41-47*ab.cde"},
      {"malformed vote digit", "RCVOTES.DAT", 2, "   1    2 16x6", "RCVOTES.DAT, line 2, column 13"},
      {"too many legislators", "CONGRESS.DAT", 1, "  1   4 601", "CONGRESS.DAT, line 1, columns 9-12"},
      {"too many roll calls", "CONGRESS.DAT", 1, "  1290210", "CONGRESS.DAT, line 1, columns 5-8"},
      {"identification number", "LEGSTART.DAT", 2,
       "   1100000  5 2 STATE    100 MEMBER2     -0.480  0.300    0",
       "LEGSTART.DAT, line 2, columns 5-10: identification number 100000"},
      {"congress 0", "RCSTART.DAT", 1, "  0    1  0.000  0.000  0.000  0.000",
       "RCSTART.DAT, line 1, columns 1-3: congress 0"},
      {"congress not in the table", "RCSTART.DAT", 4, "  3    4  0.000  0.000  0.000  0.000",
       "RCSTART.DAT, line 4, columns 1-3: congress 3 is not described"},
      {"dimensions", "KESTALSTART.DAT", 9, "    3    1    1    1    2    1",
       "line 9, columns 1-5: the number of dimensions"},
      {"first congress", "KESTALSTART.DAT", 9, "    2    1    0    1    2    1", "line 9, columns 11-15"},
      {"last congress", "KESTALSTART.DAT", 9, "    2    1    1  201    2    1", "line 9, columns 16-20"},
      {"malformed parameter", "KESTALSTART.DAT", 9, "    2    x    1    1    2    1",
       "KESTALSTART.DAT, line 9, columns 6-10"},
      {"first congress above 200", "KESTALSTART.DAT", 9, "    2    120000    1    2    1",
       "KESTALSTART.DAT, line 9, columns 11-15: the first congress must be at most 200, found 20000"},
      {"NUL in a real field", "LEGSTART.DAT", 3,
       std::string("   1  1003 41 3 STATE    100 MEMBER3      -0.4\0"
                   "45  0.000    0",
                   59),
       "LEGSTART.DAT, line 3, columns 41-47: malformed real field"},
      {"NUL in a file name", "KESTALSTART.DAT", 3, std::string("LEGSTART.DAT\0x", 14),
       "KESTALSTART.DAT, line 3, column 13: a NUL byte in the name of the legislator file"},
      {"empty congress table", "CONGRESS.DAT", 0, "<empty>",
       "CONGRESS.DAT: the congress table file is empty"},
      {"a line without end", "KESTALSTART.DAT", 5, "/dev/zero",
       "/dev/zero, line 1: the line is longer than 65536"},
      {"no legislator row in the range", "KESTALSTART.DAT", 9, "    2    1    5    9    2    1",
       "KESTALSTART.DAT, line 9, columns 11-20: the congresses estimated, 5-9, hold no legislator row "
       "(the legislator file LEGSTART.DAT holds rows of congresses 1-1)"},
      {"first congress after the last", "KESTALSTART.DAT", 9, "    2    1    2    1    2    1",
       "the congresses estimated, 2-1, hold no legislator row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    loading_only(Fixture::small(1, 6, 4)).write(dir.path());
    if (c.text == "<remove>")
      std::filesystem::remove(dir / c.file);
    else if (c.text == "<empty>")
      testing::write_file(dir / c.file, "");
    else
      replace_line(dir / c.file, c.line, c.text);
    const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
    // Only a failure is asked for here, since the cases need not share one status.
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(testing::wildcard_search(r.err, c.expect)) << r.err;
    EXPECT_EQ(r.out.find("ELAPSED"), std::string::npos);
  }
}

TEST_F(Loading, FiveEmptyInputFilesStop) {
  TempDir dir;
  loading_only(Fixture::small(1, 6, 4)).write(dir.path());
  for (const char* name : {"CONGRESS.DAT", "RCSTART.DAT", "RCVOTES.DAT", "LEGSTART.DAT", "LEGVOTES.DAT"})
    testing::write_file(dir / name, "");
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  EXPECT_EQ(r.status, 2);
  // All five files are empty, yet the text must match in full, so the run stops at the congress
  // table without reporting the other four.
  EXPECT_EQ(r.err,
            "kestal: CONGRESS.DAT: the congress table file is empty; it needs one record per congress, "
            "record c describing congress c\n");
}

TEST_F(Loading, RangePastTheDataWarns) {
  TempDir dir;
  Fixture f = loading_only(Fixture::small(2, 6, 4));
  // The data end at congress 2. A range that starts within the data and runs past them only warns
  // and still exits with 0, while a range holding no legislator row at all is an error.
  f.nlast = 150;
  f.write(dir.path());
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "kestal: warning: KESTALSTART.DAT, line 9, columns 16-20: the congresses estimated, 1-150, "
            "run past the data: the legislator file LEGSTART.DAT ends at congress 2\n");
}

TEST_F(Loading, RowsOutOfCongressOrderStop) {
  Fixture f = loading_only(Fixture::small(2, 4, 3));
  std::swap(f.rows[3], f.rows[4]);  // a row of congress 2 before the last of congress 1
  TempDir dir;
  f.write(dir.path());
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(
      testing::wildcard_search(r.err, "LEGSTART.DAT, line 5, columns 1-4: congress 1 follows congress 2"))
      << r.err;
}

TEST_F(Loading, LockstepFileEndingFirstWarnsWithCounts) {
  TempDir dir;
  loading_only(Fixture::small(1, 6, 4)).write(dir.path());
  auto lines = read_lines(dir / "LEGVOTES.DAT");
  // The legislator file keeps its 6 rows, so the two files read side by side now differ in length.
  // Loading ends with the shorter one, and the total drops to 4.
  lines.resize(4);
  std::string s;
  for (const auto& x : lines) s += x + "\n";
  testing::write_file(dir / "LEGVOTES.DAT", s);
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(testing::wildcard_search(r.err, "LEGVOTES.DAT ends after 4 records*has 6; 4 legislator rows"))
      << r.err;
  EXPECT_NE(r.out.find(" TOTAL LEGISLATORS 01-108      4"), std::string::npos);
}

TEST_F(Loading, WindowsLineEndsReadLikeUnix) {
  TempDir unix_dir, win_dir;
  Fixture f = loading_only(Fixture::small(2, 5, 4));
  f.write(unix_dir.path());
  // Set after the first write, so the two directories differ in their line ends alone.
  f.line_end = "\r\n";
  f.write(win_dir.path());
  const RunResult a = testing::run_in(unix_dir.path());
  const RunResult b = testing::run_in(win_dir.path());
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0) << b.err;
  auto la = read_lines(unix_dir / "KESTL21.DAT");
  auto lb = read_lines(win_dir / "KESTL21.DAT");
  // Drops the two time lines, which can differ between runs.
  la.resize(13);
  lb.resize(13);
  EXPECT_EQ(la, lb);
  // The first line echoes a file name from the control file, where a carriage return taken as part
  // of the name would show.
  EXPECT_EQ(lb[0].find('\r'), std::string::npos);
}

TEST_F(Loading, LegislatorRowsOfLateCongressesLoad) {
  // Congresses past 111 load like any other.
  Fixture f = loading_only(Fixture::small(1, 4, 3));
  for (auto& r : f.rows) r.cong = 150;
  for (auto& r : f.rcs) r.cong = 150;
  f.congresses.clear();
  // Record c has to describe congress c, so congresses 1 to 149 need records as well; they
  // announce no roll calls and no legislators.
  for (int c = 1; c <= 150; ++c) f.congresses.push_back({c, c == 150 ? 3 : 0, c == 150 ? 4 : 0});
  f.nfirst = f.nlast = 150;
  TempDir dir;
  load_in_process(st, files, f, dir);
  EXPECT_EQ(st.nlegc(150), 4);
  // Rows are numbered through the whole file, and the empty congresses before 150 add none, so the
  // third row is still row 3.
  EXPECT_EQ(st.rowof(f.rows[2].id, 150), 3);
}

}  // namespace
}  // namespace kestal

namespace kestal {
namespace {

// Names and state names are bytes: a UTF-8 name that fits its columns loads
// and prints unchanged in the result files.
TEST_F(Loading, Utf8NamesPassThroughUnchanged) {
  Fixture f = Fixture::small(1, 6, 5);
  // The letter after M takes two bytes in UTF-8. The hex escape ends before the L because L is not
  // a hex digit; a following letter from A to F would be read into it.
  f.rows[0].name = "M\xC3\x9CLLER";  // 7 bytes
  f.rows[0].stname = "K\xC3\x96LN";  // 5 bytes
  TempDir dir;
  f.write(dir.path());
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = read_lines(dir / "LEGRESULT.DAT");
  ASSERT_FALSE(rows.empty());
  // Widths count bytes, not letters: 5 bytes and 2 blanks fill the 7 columns here, 7 bytes and 4
  // blanks the 11 below.
  EXPECT_EQ(rows[0].substr(16, 7), "K\xC3\x96LN  ");
  EXPECT_EQ(rows[0].substr(29, 11), "M\xC3\x9CLLER    ");
}

}  // namespace
}  // namespace kestal
