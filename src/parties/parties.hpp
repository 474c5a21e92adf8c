// The names of the party codes of the public congressional roll-call data
// (the codes of its member tables' `party_code`), in one table that the
// import, the tidy CSVs, the plots, the summary and the report all read.
#pragma once

#include <string>
#include <string_view>

namespace kestal {

// The name of a public party code ("Democrat" for 100, "Republican" for 200,
// "Independent" for 328, ...); empty for a code the table does not hold.
std::string_view party_name_of(int code);

// The name to show for a code: its name in the table, else "party CODE".
std::string party_label(int code);

}  // namespace kestal
