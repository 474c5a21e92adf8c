// Names folded to ASCII and cut to their columns: every result is exactly
// the field's width in ASCII bytes, whatever the input.
#include <gtest/gtest.h>

#include <string>

#include "import/import.hpp"

namespace kestal::import {
namespace {

TEST(AsciiField, FoldsCutsAndPads) {
  const struct {
    std::string in;
    std::size_t width;
    std::string out;
  } cases[] = {
      {"SMITH", 11, "SMITH      "},
      {"MÜLLER, Jürgen", 11, "MULLER, Jur"},
      {"Ødegård", 7, "Odegard"},
      {"ÆBLE ß", 11, "AEBLE ss   "},
      {"Grünewald-Schönberg", 11, "Grunewald-S"},            // multi-byte characters before the cut
      {"日本", 11, "??         "},                           // nothing to transliterate to
      {std::string("BAD\xC3", 4) + "X", 11, "BAD?X      "},  // not UTF-8
      {"TAB\tNL\n", 11, "TAB NL     "},
      {"", 7, "       "},
  };
  for (const auto& c : cases) {
    const std::string got = ascii_field(c.in, c.width);
    EXPECT_EQ(got, c.out) << c.in;
    ASSERT_EQ(got.size(), c.width);
    for (unsigned char ch : got) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << c.in;
  }
}

}  // namespace
}  // namespace kestal::import
