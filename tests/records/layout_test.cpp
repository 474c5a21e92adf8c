// Layout parsing: repeat counts, groups, literals and the malformed cases.
#include <gtest/gtest.h>

#include "records/records.hpp"

namespace kestal {
namespace {

TEST(Layout, ExpandsRepeatsAndGroups) {
  const Layout l("(22X,4(I2.2,'.'))");
  ASSERT_EQ(l.items().size(), 9u);
  EXPECT_EQ(l.items()[0].kind, LayoutItem::kSkip);
  EXPECT_EQ(l.items()[0].width, 22);
  EXPECT_EQ(l.value_count(), 4);
}

}  // namespace
}  // namespace kestal
