// The tidy CSV files formed by a thread team: rows in the store's order, the
// same bytes whatever the team.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parallel/workers.hpp"
#include "support/fixture.hpp"
#include "support/store_builder.hpp"
#include "tidy/tidy.hpp"

namespace kestal {
namespace {

using testing::read_file;
using testing::read_lines;
using testing::TempDir;

TEST(CsvFiles, RowsInFileOrderWhateverTheTeam) {
  // 4500 rows and 1500 roll calls: rows formed in many blocks and windows.
  testing::StoreBuilder b;
  for (int c = 1; c <= 5; ++c) {
    for (int j = 0; j < 300; ++j)
      b.rcs.push_back({.cong = c, .spr = {0.1f * static_cast<real>(j % 7), 0}, .mid = {}});
    for (int k = 0; k < 900; ++k)
      b.rows.push_back(
          {.cong = c, .id = k + 1, .x = {0.001f * static_cast<real>(k), 0}, .votes = std::string(300, '1')});
  }
  Store st;
  b.build(st, 1, 5);
  TidyCollector t;
  t.begin_pass(3, st.nrctot, st.nuid());
  for (int j = 1; j <= st.nrctot; j += 2) t.add_rollcall(j, RollcallRow{.congress = st.rccong(j), .jj = j});
  std::string want[2];
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    TempDir dir;
    Workers team(threads);
    write_tidy_csv(st, t, dir.path(), team);
    const std::string got[2] = {read_file(dir / "legislators.csv"), read_file(dir / "rollcalls.csv")};
    if (threads == 1) {
      // Row k of each file is row (roll call) k of the store, in order.
      const std::vector<std::string> legs = read_lines(dir / "legislators.csv");
      ASSERT_EQ(legs.size(), 4501u);
      for (int i = 1; i <= st.nlegtot; ++i)
        ASSERT_EQ(legs[static_cast<std::size_t>(i)].rfind(
                      "3," + std::to_string(st.lcong(i)) + "," + std::to_string(st.id(i)) + ",", 0),
                  0u)
            << "row " << i;
      const std::vector<std::string> rcs = read_lines(dir / "rollcalls.csv");
      ASSERT_EQ(rcs.size(), 751u);
      for (std::size_t q = 1; q < rcs.size(); ++q) {
        const int j = static_cast<int>(2 * q - 1);
        ASSERT_EQ(rcs[q].rfind("3," + std::to_string(st.rccong(j)) + "," + std::to_string(st.rcnum(j)) + "," +
                                   std::to_string(j) + ",",
                               0),
                  0u)
            << "roll call " << j;
      }
      want[0] = got[0];
      want[1] = got[1];
    } else {
      EXPECT_TRUE(got[0] == want[0]);
      EXPECT_TRUE(got[1] == want[1]);
    }
  }
}

}  // namespace
}  // namespace kestal
