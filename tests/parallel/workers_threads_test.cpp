// Workers: every item runs once on a thread of the team, loop after loop,
// and an exception of an item comes back to the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "parallel/in_order.hpp"
#include "parallel/lines_in_order.hpp"
#include "parallel/workers.hpp"

namespace kestal {
namespace {

TEST(LinesInOrder, EveryLineOnceInAscendingOrderOnTheCaller) {
  // Blocks of 7 lines: several windows, a last block cut short.
  for (int threads : {1, 3, 8}) {
    Workers team(threads);
    for (std::size_t n : {0u, 1u, 7u, 1000u}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(n) + " lines");
      const std::thread::id caller = std::this_thread::get_id();
      std::vector<std::size_t> order;
      std::vector<std::string> got;
      lines_in_order(
          team, n, [](std::size_t k) { return "line " + std::to_string(k); },
          [&](std::size_t k, const std::string& line) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            order.push_back(k);
            got.push_back(line);
          },
          7);
      ASSERT_EQ(order.size(), n);
      for (std::size_t k = 0; k < n; ++k) {
        EXPECT_EQ(order[k], k);
        EXPECT_EQ(got[k], "line " + std::to_string(k));
      }
    }
  }
}

// The ordered reduction: every block added once, in block order, one add at
// a time, and never more blocks under way than there are slots; the slots
// come back to the caller. The sum is formed in single precision, so that an
// add out of order would show in its bits.
TEST(ReduceInOrder, EveryBlockAddedOnceInOrderWithinTheSlots) {
  for (int threads : {1, 3, 8}) {
    Workers team(threads);
    for (std::size_t nslots : {1u, 2u, 16u}) {
      for (std::size_t n : {0u, 1u, 5u, 500u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(nslots) + " slots, " +
                     std::to_string(n) + " blocks");
        std::vector<std::unique_ptr<float>> slots;
        for (std::size_t k = 0; k < nslots; ++k) slots.push_back(std::make_unique<float>(0.0f));
        std::atomic<int> in_flight{0}, most{0}, adding{0};
        std::vector<std::size_t> order;
        float sum = 0.0f, serial = 0.0f;
        for (std::size_t b = 0; b < n; ++b) serial += 1.0f / static_cast<float>(b + 3);
        reduce_in_order(
            team, n, slots,
            [&](std::size_t b, float& slot) {
              const int now = ++in_flight;
              int m = most.load();
              while (now > m && !most.compare_exchange_weak(m, now)) {
              }
              slot = 1.0f / static_cast<float>(b + 3);
            },
            [&](std::size_t b, const float& slot) {
              EXPECT_EQ(++adding, 1);
              order.push_back(b);
              sum += slot;
              --in_flight;
              --adding;
            });
        ASSERT_EQ(order.size(), n);
        for (std::size_t b = 0; b < n; ++b) EXPECT_EQ(order[b], b);
        EXPECT_EQ(sum, serial);
        EXPECT_LE(most.load(), static_cast<int>(nslots));
        EXPECT_EQ(slots.size(), nslots);
      }
    }
  }
}

// A block that throws lets the blocks waiting for a slot go: the exception
// comes back and no later block is added.
TEST(ReduceInOrder, AThrowingBlockComesBack) {
  Workers team(4);
  std::vector<std::unique_ptr<int>> slots;
  for (int k = 0; k < 2; ++k) slots.push_back(std::make_unique<int>(0));
  std::vector<std::size_t> added;
  EXPECT_THROW(reduce_in_order(
                   team, 200, slots,
                   [](std::size_t b, int& slot) {
                     if (b == 7) throw std::runtime_error("block 7");
                     slot = static_cast<int>(b);
                   },
                   [&](std::size_t b, const int&) { added.push_back(b); }),
               std::runtime_error);
  ASSERT_LE(added.size(), 7u);
  for (std::size_t k = 0; k < added.size(); ++k) EXPECT_EQ(added[k], k);
}

TEST(Workers, EveryItemOnceOnAThreadOfTheTeam) {
  for (int threads : {1, 2, 7}) {
    Workers team(threads);
    EXPECT_EQ(team.size(), threads);
    for (std::size_t n : {0u, 1u, 5u, 1000u}) {  // the same team, loop after loop
      std::vector<int> hits(n, 0);
      std::vector<int> by(n, -1);
      team.for_each(n, [&](std::size_t i, int w) {
        ++hits[i];
        by[i] = w;
      });
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(hits[i], 1) << "item " << i;
        EXPECT_GE(by[i], 0);
        EXPECT_LT(by[i], threads);
      }
    }
  }
}

// The lowest failing item's exception is the one rethrown, and the team
// still works afterwards.
TEST(Workers, ExceptionOfTheFirstFailingItemReachesTheCaller) {
  Workers team(4);
  try {
    team.for_each(200, [](std::size_t i, int) {
      if (i == 3 || i == 150) throw std::runtime_error("item " + std::to_string(i));
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "item 3");
  }
  std::atomic<int> count{0};
  team.for_each(50, [&](std::size_t, int) { ++count; });
  EXPECT_EQ(count.load(), 50);
}

TEST(Workers, ThreadCounts) {
  EXPECT_EQ(parse_thread_count("8"), 8);
  for (const char* bad : {"", "0", "-2", "3x", "99999"}) EXPECT_EQ(parse_thread_count(bad), 0) << bad;
  const int fallback = default_thread_count(std::nullopt);
  EXPECT_EQ(fallback, processor_count());
  // KESTAL_THREADS as main read it: a count is taken, 0 or empty asks for
  // the default, anything else is reported and the default used.
  struct Case {
    const char* value;
    int want;  // 0: the default
    bool error;
  };
  const Case cases[] = {{"3", 3, false}, {"0", 0, false}, {"", 0, false}, {"many", 0, true}, {"-1", 0, true}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(default_thread_count(std::string(c.value), &error), c.want ? c.want : fallback) << c.value;
    EXPECT_EQ(error.empty(), !c.error) << c.value << ": " << error;
  }
}

}  // namespace
}  // namespace kestal
