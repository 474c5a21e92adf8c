// kestal probabilities: the table against the run's own fit (its log-likelihood,
// row by row and in all, and its classification), the same bytes at every
// thread count and compressed or not, one congress as its part of the whole,
// and bad input stopping with status 2 while the run's files stay as they were.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "codec/control_file.hpp"
#include "support/fixture.hpp"
#include "tidy/tidy.hpp"

namespace kestal {
namespace {

using testing::read_file;
using testing::TempDir;
namespace fs = std::filesystem;

// Runs `kestal ARGS` in `dir`; returns the exit status, standard error in `err`.
int kestal(const fs::path& dir, const std::string& args, std::string* err = nullptr) {
  const std::string cmd =
      "cd '" + dir.string() + "' && '" KESTAL_BIN "' " + args + " > probs.out 2> probs.err < /dev/null";
  const int rc = std::system(cmd.c_str());
  if (err) *err = read_file(dir / "probs.err");
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The shipped example (congresses 101-108) estimated in `dir`.
void example_run(const fs::path& dir, int dims, int passes) {
  for (const auto& e : fs::directory_iterator(fs::path(KESTAL_SOURCE_DIR) / "examples"))
    if (e.path().extension() == ".DAT") fs::copy_file(e.path(), dir / e.path().filename());
  const std::string line9 = kestal::codec::encode(kestal::codec::RunParameters{dims, 1, 101, 108, 1, passes});
  testing::replace_line(dir / "KESTALSTART.DAT", 9, line9);
  if (dims == 1) testing::replace_line(dir / "KESTALSTART.DAT", 10, "  5.0000");
  ASSERT_EQ(testing::run_in(dir, KESTAL_BIN, "--quiet").status, 0);
}

std::string gunzip(const fs::path& p) {
  gzFile f = gzopen(p.c_str(), "rb");
  std::string out;
  if (!f) return out;
  char buf[1 << 16];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  gzclose(f);
  return out;
}

TEST(Probabilities, TheVotesAddUpToTheRunsFitRowByRowAndInAll) {
  for (const int dims : {2, 1}) {
    SCOPED_TRACE("dimensions " + std::to_string(dims));
    TempDir dir;
    example_run(dir.path(), dims, 2);
    std::string err;
    ASSERT_EQ(kestal(dir.path(), "probabilities --threads 1 --out p.csv", &err), 0) << err;
    const CsvTable p = read_csv(dir / "p.csv");
    ASSERT_EQ(p.header, (std::vector<std::string>{"congress", "rollcall", "id", "vote", "probability",
                                                  "predicted", "correct"}));
    const CsvTable fit = read_csv(dir / "fit.csv");
    const std::size_t last = fit.rows.size() - 1;
    const double loglik = fit.number(last, fit.column("loglik"));
    ASSERT_EQ(static_cast<double>(p.rows.size()), fit.number(last, fit.column("votes")));

    // Each row's votes against its log-likelihood in legislators.csv (the
    // evaluation after the legislators, stored single).
    std::map<std::pair<std::string, std::string>, double> by_row;
    double total = 0;
    long long correct = 0;
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
      const double prob = p.number(r, 4);
      ASSERT_TRUE(prob > 0 && prob < 1) << "line " << p.line[r];
      const bool right = p.text(r, 6) == "1";
      ASSERT_EQ(p.text(r, 5) == p.text(r, 3), right) << "line " << p.line[r];
      by_row[{p.text(r, 0), p.text(r, 2)}] += std::log(prob);
      total += std::log(prob);
      correct += right;
    }
    EXPECT_NEAR(total, loglik, 2e-7 * std::fabs(loglik));
    EXPECT_EQ(static_cast<double>(correct), fit.number(last, fit.column("correct")));
    const CsvTable leg = read_csv(dir / "legislators.csv");
    std::size_t rows_with_votes = 0;
    for (std::size_t r = 0; r < leg.rows.size(); ++r) {
      const double ll = leg.number(r, leg.column("loglik"));
      const auto it = by_row.find({leg.text(r, leg.column("congress")), leg.text(r, leg.column("id"))});
      if (leg.number(r, leg.column("votes")) == 0) continue;
      ASSERT_NE(it, by_row.end()) << "legislators.csv line " << leg.line[r];
      EXPECT_NEAR(it->second, ll, 3e-7 * std::fabs(ll) + 1e-6) << "legislators.csv line " << leg.line[r];
      ++rows_with_votes;
    }
    EXPECT_EQ(rows_with_votes, by_row.size());

    // Every thread count, compressed or not: the same table.
    const std::string plain = read_file(dir / "p.csv");
    ASSERT_EQ(kestal(dir.path(), "probabilities --threads 4 --out p4.csv"), 0);
    EXPECT_EQ(read_file(dir / "p4.csv"), plain);
    ASSERT_EQ(kestal(dir.path(), "probabilities --threads 1 --out p1.csv.gz"), 0);
    ASSERT_EQ(kestal(dir.path(), "probabilities --threads 3 --out p3.csv.gz"), 0);
    EXPECT_EQ(read_file(dir / "p1.csv.gz"), read_file(dir / "p3.csv.gz"));
    EXPECT_NE(read_file(dir / "p1.csv.gz"), plain);
    EXPECT_EQ(gunzip(dir / "p1.csv.gz"), plain);
    ASSERT_EQ(kestal(dir.path(), "probabilities -q --threads 2"), 0);
    EXPECT_EQ(read_file(dir / "probs.out"), plain);

    // One congress: its rows of the whole table, in the same order.
    ASSERT_EQ(kestal(dir.path(), "probabilities --congress 105 -q"), 0);
    std::string part = "congress,rollcall,id,vote,probability,predicted,correct\n";
    std::size_t at = plain.find('\n') + 1;
    while (at < plain.size()) {
      const std::size_t end = plain.find('\n', at) + 1;
      if (plain.compare(at, 4, "105,") == 0) part += plain.substr(at, end - at);
      at = end;
    }
    EXPECT_GT(part.size(), 1000u);
    EXPECT_EQ(read_file(dir / "probs.out"), part);
  }
}

// Every file of a directory and its bytes.
std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename().string().rfind("probs.", 0) != 0)
      m[e.path().filename().string()] = read_file(e.path());
  return m;
}

TEST(ProbabilitiesCommand, BadInputStopsWithTwoAndChangesNothing) {
  TempDir done;
  example_run(done.path(), 2, 1);
  struct Case {
    const char* what;
    const char* prepare;  // shell commands run in the copy first
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"a congress the run did not estimate", "", "--congress 99",
       "kestal: --congress 99: the run in . estimated congresses 101-108\n"},
      {"--out onto a result file", "", "--out fit.csv", "is the run's own file"},
      {"--out onto an input file by another spelling", "", "--out ../$(basename $PWD)/LEGVOTES.DAT",
       "is the run's own file"},
      {"--out onto a result file through a link", "ln -s KESTL21.DAT log.csv", "--out log.csv",
       "is the run's own file"},
      {"no results", "rm fit.csv", "", "holds no fit.csv: not a finished run"},
      {"an unfinished pass", "head -n 2 fit.csv > f && mv f fit.csv", "", "the last pass did not finish"},
      {"vote files not of the results", "sed -i '3s/^\\(.\\{41\\}\\)6/\\19/' LEGVOTES.DAT", "--out p.csv",
       "LEGVOTES.DAT, line 3: legislator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::copy(done.path(), dir.path(), fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    ASSERT_EQ(
        std::system(("cd '" + dir.path().string() + "' && " + (*c.prepare ? c.prepare : "true")).c_str()), 0);
    const auto before = files_of(dir.path());
    std::string err;
    EXPECT_EQ(kestal(dir.path(), std::string("probabilities . ") + c.args, &err), 2) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(err.find("probabilities:"), std::string::npos) << err;
    EXPECT_EQ(files_of(dir.path()), before) << "the run's files changed (or a partial table was left)";
  }
}

}  // namespace
}  // namespace kestal
