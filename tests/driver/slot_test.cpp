// Slot: an item's records and warnings held until the replay, which writes
// the records to their files, the warnings to the run's sink in the order
// they came, and then the item's stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/slot.hpp"

namespace kestal {
namespace {

TEST(Slot, RecordsThenWarningsInOrderThenTheStop) {
  OutFile a, b;
  a.open_memory();
  b.open_memory();
  Slot slot;
  ::testing::internal::CaptureStderr();
  slot.run([&] {
    slot.line(a, "first");
    slot.warning("one");
    slot.line(b, "second");
    slot.warning("two");
    throw Stop{Stop::kConsole, " MAJOR ERROR     7"};
  });
  EXPECT_TRUE(slot.stopped());
  EXPECT_EQ(a.text(), "");  // nothing before the replay
  std::vector<std::string> held;
  try {
    slot.replay(WarningSink(&held));
    ADD_FAILURE() << "the stop did not come out";
  } catch (const Stop& s) {
    EXPECT_EQ(s.message, " MAJOR ERROR     7");
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // held by the sink, not written
  EXPECT_EQ(a.text(), "first\n");
  EXPECT_EQ(b.text(), "second\n");
  EXPECT_EQ(held, (std::vector<std::string>{"one", "two"}));
  // Empty afterwards: a second replay writes nothing and throws nothing.
  slot.replay(WarningSink(&held));
  EXPECT_EQ(a.text(), "first\n");
  EXPECT_EQ(held.size(), 2u);
}

}  // namespace
}  // namespace kestal
