// Shared pieces of the likelihood tests: the normal tables built once, and
// the run's output files collected in memory.
#pragma once

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "likelihood/likelihood.hpp"
#include "parallel/workers.hpp"
#include "records/records.hpp"
#include "support/store_builder.hpp"
#include "support/tables.hpp"
#include "support/test_run.hpp"

namespace kestal::testing {

// A test's store and files, with the console, run log and gradient trace
// file in memory.
class MemoryFiles : public RunTest {
 protected:
  void SetUp() override {
    for (OutFile* f : {&files.console, &files.log, &files.grad}) {
      f->close();
      f->open_memory();
    }
  }
  void TearDown() override {
    for (OutFile* f : {&files.console, &files.log, &files.grad}) f->close();
  }
};

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Columns first..last (1-based, inclusive) of a record.
inline std::string cols(const std::string& line, int first, int last) {
  if (static_cast<int>(line.size()) < first) return {};
  return line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

// Two congresses; the evaluation runs on congress 1 only. Rows 2 and 3 have
// no usable vote (row 2 votes only on the unanimous roll call 3, row 3 never
// votes). Every row sits at kX and every roll call at kMid, kSpr: the worked
// vote a = (0.16, 0.01), b = (0.04, 0.09); z = -0.446985 for yea.
inline constexpr std::array<real, 2> kX = {0.2f, -0.1f}, kMid = {0.1f, 0.0f}, kSpr = {0.3f, 0.2f};

inline StoreBuilder two_congress_store() {
  StoreBuilder b;
  b.rows = {{.cong = 1, .id = 1, .x = kX, .votes = "161"}, {.cong = 1, .id = 2, .x = kX, .votes = "001"},
            {.cong = 1, .id = 3, .x = kX, .votes = "000"}, {.cong = 1, .id = 4, .x = kX, .votes = "611"},
            {.cong = 2, .id = 1, .x = kX, .votes = "16"},  {.cong = 2, .id = 4, .x = kX, .votes = "61"}};
  b.rcs = {{.cong = 1, .spr = kSpr, .mid = kMid},
           {.cong = 1, .spr = kSpr, .mid = kMid},
           {.cong = 1, .spr = kSpr, .mid = kMid},
           {.cong = 2, .spr = kSpr, .mid = kMid},
           {.cong = 2, .spr = kSpr, .mid = kMid}};
  return b;
}

// A test's store and a one-thread team.
class Plog : public testing::RunTest {
 protected:
  // total_loglik over congresses nfirst..nlast of the store, its rows then
  // stored as the driver stores them; its counters are kept in `counts`.
  LoglikFit evaluate(int nfirst, int nlast) {
    st.nfirst = nfirst;
    st.nlast = nlast;
    tables(st);
    const LoglikFit fit = total_loglik(st, workers);
    fit.store_into(st);
    counts = fit.counts;
    return fit;
  }

  Workers workers{1};
  Counts counts;
};

}  // namespace kestal::testing
