// The shipped example as a run of two chambers: members.csv written by hand
// with a chamber column (the members by id alternately House and Senate;
// one member of the House "House;Senate" in the last congress), and the run
// made with it, with or without --columns extended.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "codec/control_file.hpp"
#include "results/table.hpp"
#include "support/fixture.hpp"

namespace kestal::testing {

struct TwoChambers {
  int both_id = 0;                                     // the member of both chambers in the last congress
  int last_congress = 0;                               // of the results
  std::map<std::pair<int, int>, std::string> chamber;  // (congress, id) -> as members.csv has it
};

// The example in `dir` (two dimensions, `passes` passes): a first run gives
// the rows, members.csv gets their chambers, the second run reads it.
inline TwoChambers two_chamber_run(const std::filesystem::path& dir, bool extended, int passes = 2) {
  TwoChambers tc;
  for (const auto& e :
       std::filesystem::directory_iterator(std::filesystem::path(KESTAL_SOURCE_DIR) / "examples"))
    if (e.path().extension() == ".DAT") std::filesystem::copy_file(e.path(), dir / e.path().filename());
  replace_line(dir / "KESTALSTART.DAT", 9, codec::encode(codec::RunParameters{2, 1, 101, 108, 1, passes}));
  EXPECT_EQ(run_in(dir, KESTAL_BIN, "--quiet").status, 0);
  const results::ResultTable leg = results::ResultTable::read(dir / "legislators.csv", "legislators.csv");
  const results::Col cc = leg.column("congress"), ci = leg.column("id"), cn = leg.column("name"),
                     cp = leg.column("party"), cpn = leg.column("party_name");
  std::set<int> ids;
  for (std::size_t r = 0; r < leg.size(); ++r) {
    ids.insert(leg.integer(r, ci));
    tc.last_congress = std::max(tc.last_congress, leg.integer(r, cc));
  }
  std::map<int, std::string> of_id;
  int k = 0;
  for (const int id : ids) of_id[id] = k++ % 2 == 0 ? "House" : "Senate";
  std::string m = "congress,id,name,state_abbrev,party,party_name,chamber\n";
  for (std::size_t r = 0; r < leg.size(); ++r) {
    const int c = leg.integer(r, cc), id = leg.integer(r, ci);
    if (tc.both_id == 0 && c == tc.last_congress && of_id[id] == "House") tc.both_id = id;
    std::string ch = of_id[id];
    if (id == tc.both_id && c == tc.last_congress) ch = "House;Senate";
    tc.chamber[{c, id}] = ch;
    m += std::to_string(c) + "," + std::to_string(id) + "," + leg.raw(r, cn) + ",NA," + leg.raw(r, cp) + "," +
         leg.raw(r, cpn) + "," + ch + "\n";
  }
  write_file(dir / "members.csv", m);
  EXPECT_EQ(run_in(dir, KESTAL_BIN, extended ? "--quiet --columns extended" : "--quiet").status, 0);
  return tc;
}

}  // namespace kestal::testing
