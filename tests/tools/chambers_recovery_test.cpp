// Both chambers on one scale: a simulated House and Senate whose Senate
// sits apart from the House (its own members' centre shifted), tied only
// by the members who move from the House to the Senate, imported with
// --chambers House,Senate and run; dimension 1 recovers the truth over
// both chambers together, and each moving member has one path.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/fixture.hpp"
#include "tools/truth_csv.hpp"

namespace kestal::chambers_recovery {

namespace fs = std::filesystem;
using testing::read_lines;
using testing::run_in;
using testing::split_csv;
using testing::TempDir;

// The rows of a CSV file with a header, as maps from column name to field.
std::vector<std::map<std::string, std::string>> csv_rows(const fs::path& p) {
  const auto lines = read_lines(p);
  std::vector<std::map<std::string, std::string>> rows;
  if (lines.empty()) return rows;
  const auto header = split_csv(lines[0]);
  for (std::size_t n = 1; n < lines.size(); ++n) {
    if (lines[n].empty()) continue;
    const auto f = split_csv(lines[n]);
    std::map<std::string, std::string> r;
    for (std::size_t c = 0; c < header.size() && c < f.size(); ++c) r[header[c]] = f[c];
    rows.push_back(std::move(r));
  }
  return rows;
}

double pearson(const std::vector<std::pair<double, double>>& p) {
  double ma = 0, mb = 0;
  for (const auto& [a, b] : p) {
    ma += a;
    mb += b;
  }
  ma /= static_cast<double>(p.size());
  mb /= static_cast<double>(p.size());
  double sab = 0, saa = 0, sbb = 0;
  for (const auto& [a, b] : p) {
    sab += (a - ma) * (b - mb);
    saa += (a - ma) * (a - ma);
    sbb += (b - mb) * (b - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

TEST(ChambersRecovery, OneScaleOverBothChambers) {
  TempDir dir;
  const std::string sim =
      std::string("'") + KESTAL_SIMULATE_BIN +
      "' --chambers 2 --legislators 40 --senators 20 --congresses 6 --turnover 0.2 "
      "--rollcalls 40 --dims 1 --degree 1 --move 0.8 --senate-shift 0.3 --seed 1 --tables "
      "--out '" +
      dir.path().string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(sim.c_str()), 0);
  // The simulator's own five files of both chambers run as they are.
  auto own = run_in(dir.path(), KESTAL_BIN, "--quiet");
  ASSERT_EQ(own.status, 0) << own.err;
  auto r =
      run_in(dir.path(), KESTAL_BIN,
             "import --members MEMBERS.csv --votes VOTES.csv --chambers House,Senate --dims 1 --passes 8 "
             "--out in");
  ASSERT_EQ(r.status, 0) << r.err;
  r = run_in(dir / "in", KESTAL_BIN, "--quiet");
  ASSERT_EQ(r.status, 0) << r.err;

  // The truth: position and chamber of every row; the members who served
  // in both chambers.
  std::map<std::pair<int, int>, std::pair<double, std::string>> truth;
  std::map<int, std::set<std::string>> chambers_of;
  for (const auto& t : csv_rows(dir / "TRUTH_LEGISLATORS.csv")) {
    const int c = std::stoi(t.at("congress")), id = std::stoi(t.at("id"));
    truth[{c, id}] = {std::stod(t.at("x1")), t.at("chamber")};
    chambers_of[id].insert(t.at("chamber"));
  }
  std::set<int> movers;
  for (const auto& [id, ch] : chambers_of)
    if (ch.size() == 2) movers.insert(id);
  ASSERT_GE(movers.size(), 10U);

  const auto legs = csv_rows(dir / "in" / "legislators.csv");
  ASSERT_FALSE(legs.empty());
  const std::string last = legs.back().at("pass");
  std::vector<std::pair<double, double>> all;
  std::map<std::string, std::vector<std::pair<double, double>>> by_chamber;
  for (const auto& l : legs) {
    if (l.at("pass") != last) continue;
    const auto it = truth.find({std::stoi(l.at("congress")), std::stoi(l.at("id"))});
    ASSERT_NE(it, truth.end()) << l.at("congress") << " " << l.at("id");
    const std::pair<double, double> p{it->second.first, std::stod(l.at("dim1"))};
    all.push_back(p);
    by_chamber[it->second.second].push_back(p);
  }
  ASSERT_EQ(all.size(), truth.size());
  EXPECT_GE(pearson(all), 0.97);
  for (const auto& [ch, p] : by_chamber) EXPECT_GE(pearson(p), 0.97) << ch;

  // One path per member, the movers' through both chambers.
  std::map<int, int> paths;
  for (const auto& p : csv_rows(dir / "in" / "paths.csv"))
    if (p.at("pass") == last) ++paths[std::stoi(p.at("id"))];
  EXPECT_EQ(paths.size(), chambers_of.size());
  for (const int id : movers) EXPECT_EQ(paths[id], 1) << id;
}

}  // namespace kestal::chambers_recovery
