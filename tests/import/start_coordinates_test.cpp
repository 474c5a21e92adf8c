// Start coordinates from the votes: the order of members on a line comes
// back, the largest norm is 0.9, and the orientation rules hold across
// congresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "import/import.hpp"

namespace kestal::import {
namespace {

// A congress of members at `x`, roll calls cutting at points spread evenly
// over [-reach, reach], yea on the left; `gap` members vote only on the first half of the roll calls and
// the next `gap` only on the second half (a member and his successor).
Congress line_congress(int number, const std::vector<int>& ids, const std::vector<double>& x,
                       const std::vector<int>& party, int nrc, int gap = 0, double reach = 0.9) {
  Congress g;
  g.number = number;
  for (std::size_t k = 0; k < ids.size(); ++k) {
    Member m;
    m.congress = number;
    m.id = ids[k];
    m.party = party[k];
    g.members.push_back(m);
  }
  for (int j = 1; j <= nrc; ++j) g.rollnumbers.push_back(j);
  g.digits.assign(ids.size() * static_cast<std::size_t>(nrc), '0');
  for (std::size_t k = 0; k < ids.size(); ++k)
    for (int j = 0; j < nrc; ++j) {
      const double cut = -reach + 2 * reach * (j + 0.5) / nrc;
      bool yea = x[k] < cut;
      if ((j * 5 + static_cast<int>(k) * 3) % 17 == 0) yea = !yea;  // a few errors
      char d = yea ? '1' : '6';
      if (static_cast<int>(k) < gap && j >= nrc / 2) d = '9';
      if (static_cast<int>(k) >= gap && static_cast<int>(k) < 2 * gap && j < nrc / 2) d = '0';
      g.digits[k * static_cast<std::size_t>(nrc) + static_cast<std::size_t>(j)] = d;
    }
  return g;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double ma = 0, mb = 0;
  for (std::size_t q = 0; q < a.size(); ++q) {
    ma += a[q];
    mb += b[q];
  }
  ma /= static_cast<double>(a.size());
  mb /= static_cast<double>(b.size());
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t q = 0; q < a.size(); ++q) {
    sab += (a[q] - ma) * (b[q] - mb);
    saa += (a[q] - ma) * (a[q] - ma);
    sbb += (b[q] - mb) * (b[q] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

struct Members {
  std::vector<int> ids, party;
  std::vector<double> x;
};

// n members evenly on [-1, 1], ids from `first`; party 200 on the right.
Members evenly(int n, int first) {
  Members m;
  for (int k = 0; k < n; ++k) {
    m.ids.push_back(first + k);
    m.x.push_back(-1.0 + 2.0 * k / (n - 1));
    m.party.push_back(m.x.back() > 0 ? 200 : 100);
  }
  return m;
}

TEST(StartCoordinates, OrderOnALineInsideTheCircle) {
  for (int dims : {1, 2}) {
    for (int gap : {0, 3}) {
      SCOPED_TRACE(::testing::Message() << "dims " << dims << " gap " << gap);
      const Members m = evenly(30, 100);
      Legislature leg;
      leg.congresses.push_back(line_congress(101, m.ids, m.x, m.party, 40, gap));
      const auto x = start_coordinates(leg, dims, Orientation{});
      ASSERT_EQ(x.size(), 1u);
      std::vector<double> d1;
      double largest = 0;
      for (const auto& p : x[0]) {
        d1.push_back(p[0]);
        largest = std::max(largest, std::hypot(p[0], p[1]));
        ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]));
        if (dims == 1) {
          EXPECT_EQ(p[1], 0.0);
        }
      }
      EXPECT_NEAR(largest, 0.9, 1e-12);
      // The default orientation puts party 200 (the right) on the positive side.
      EXPECT_GT(correlation(d1, m.x), 0.97);
    }
  }
}

TEST(StartCoordinates, LopsidedRollCallsAloneGiveZero) {
  const Members m = evenly(40, 100);
  Legislature leg;
  Congress g = line_congress(101, m.ids, m.x, m.party, 5);
  // Every roll call 39 to 1 (minority share exactly 1/40: lopsided).
  for (std::size_t k = 0; k < 40; ++k)
    for (std::size_t j = 0; j < 5; ++j) g.digits[k * 5 + j] = k == j ? '6' : '1';
  leg.congresses.push_back(g);
  const auto x = start_coordinates(leg, 2, Orientation{});
  for (const auto& p : x[0]) {
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(p[1], 0.0);
  }
}

// Orientation on given coordinates: three congresses, 1 and 2 sharing
// members 100-119, 3 sharing none; the coordinates are the truth (party 200
// on the right on dimension 1, a second truth on dimension 2) times a sign
// per congress and dimension, and the rule must give back the signs
// expected.
struct OrientCase {
  const char* name;
  const char* rule;                 // empty: the default
  std::array<int, 3> sign1, sign2;  // signs given, per congress
  std::array<int, 3> want1, want2;  // signs against the truth afterwards
};

const OrientCase kOrientCases[] = {
    // Default: congress 1 by party 200, congress 2 agrees with it, congress
    // 3 (no member shared) by party 200; dimension 2: congress 1 as given,
    // 2 agrees, 3 as given.
    {"Default", "", {-1, 1, -1}, {1, -1, -1}, {1, 1, 1}, {1, 1, -1}},
    {"DefaultNoFlips", "", {1, 1, 1}, {-1, -1, 1}, {1, 1, 1}, {-1, -1, 1}},
    // party:100 positive in every congress.
    {"Party100", "party:100", {1, -1, 1}, {1, 1, 1}, {-1, -1, -1}, {1, 1, 1}},
    // Member 103 (left of centre, congresses 1 and 2) positive; congress 3
    // by party 200.
    {"IdInTwoCongresses", "id:103", {1, 1, -1}, {1, 1, 1}, {-1, -1, 1}, {1, 1, 1}},
    // Member 399 (right, only in congress 2) positive; congress 1 follows
    // congress 2 backwards.
    {"IdInTheSecondCongressOnly", "id:399", {-1, -1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
    // A rule that applies nowhere falls back to the default chaining.
    {"PartyAbsent", "party:328", {-1, -1, -1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
};

class Orient : public ::testing::TestWithParam<OrientCase> {};

TEST_P(Orient, SignsPerCongress) {
  const OrientCase& oc = GetParam();
  Legislature leg;
  std::vector<std::vector<double>> truth1, truth2;
  const auto add = [&](int number, std::vector<int> ids) {
    Congress g;
    g.number = number;
    std::vector<double> t1, t2;
    for (std::size_t k = 0; k < ids.size(); ++k) {
      Member m;
      m.id = ids[k];
      t1.push_back(-0.8 + 1.6 * static_cast<double>(k) / static_cast<double>(ids.size() - 1));
      t2.push_back(0.3 * std::sin(static_cast<double>(m.id)));
      m.party = t1.back() > 0 ? 200 : 100;
      g.members.push_back(m);
    }
    leg.congresses.push_back(g);
    truth1.push_back(t1);
    truth2.push_back(t2);
  };
  std::vector<int> a, b, c;
  for (int id = 100; id < 124; ++id) a.push_back(id);
  for (int id = 100; id < 120; ++id) b.push_back(id);
  b.insert(b.end(), {320, 321, 322, 399});
  for (int id = 500; id < 520; ++id) c.push_back(id);
  add(101, a);
  add(102, b);
  add(103, c);
  std::vector<std::vector<std::array<double, 2>>> x(3);
  for (std::size_t g = 0; g < 3; ++g)
    for (std::size_t k = 0; k < truth1[g].size(); ++k)
      x[g].push_back({oc.sign1[g] * truth1[g][k], oc.sign2[g] * truth2[g][k]});
  orient_coordinates(leg, x, 2, std::string(oc.rule).empty() ? Orientation{} : parse_orientation(oc.rule));
  for (std::size_t g = 0; g < 3; ++g) {
    EXPECT_EQ(x[g][5][0], oc.want1[g] * truth1[g][5]) << "congress " << g + 1 << ", dimension 1";
    EXPECT_EQ(x[g][5][1], oc.want2[g] * truth2[g][5]) << "congress " << g + 1 << ", dimension 2";
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, Orient, ::testing::ValuesIn(kOrientCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(StartCoordinates, OrientationOption) {
  EXPECT_EQ(parse_orientation("party:200").kind, Orientation::kParty);
  EXPECT_EQ(parse_orientation("id:14659").value, 14659);
  for (const char* bad : {"party", "party:", "party:x", "id:-3", "left:1", "id:1x"})
    EXPECT_THROW(parse_orientation(bad), ImportError) << bad;
}

// The loaders' rule (minority share not below the single-precision 0.025).
TEST(StartCoordinates, LopsidedByTheLoadersRule) {
  EXPECT_FALSE(usable_rollcall(0, 0));
  EXPECT_FALSE(usable_rollcall(39, 1));
  EXPECT_FALSE(usable_rollcall(2, 78));
  EXPECT_TRUE(usable_rollcall(38, 1));
  EXPECT_TRUE(usable_rollcall(5, 5));
}

}  // namespace
}  // namespace kestal::import
