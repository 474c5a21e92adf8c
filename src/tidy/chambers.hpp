// The chambers of the rows of a run that holds more than one (an import with
// --chambers): legislators.csv's chamber column (kestal run --columns
// extended) where it says, else members.csv's by congress and id. A member
// of both chambers in one congress has the chambers "House;Senate" and
// counts in each. A run of one chamber has none: its summary, figures and
// report are those of one chamber.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "results/table.hpp"

namespace kestal {

// The chamber of every row of `leg` (legislators.csv), "" where neither its
// own column nor `members` (members.csv; may be null) says. Empty when no
// row has one.
std::vector<std::string> row_chambers(const results::ResultTable& leg, const results::ResultTable* members);
// The same with DIR/members.csv when it exists.
std::vector<std::string> row_chambers_in(const results::ResultTable& leg, const std::filesystem::path& dir);

// Whether `chambers` (one row's: "House", "Senate", "House;Senate") holds
// `chamber`.
bool serves_in(std::string_view chambers, std::string_view chamber);

// The chambers the rows name, each once: House, Senate, then any other in
// the order of their names.
std::vector<std::string> chambers_named(const std::vector<std::string>& rows);

}  // namespace kestal
