// What a finished run says, for people: `kestal summary [DIR]` (the fit per
// pass and the convergence verdict, the party medians and the spread of
// each dimension per congress, the most extreme members, the warnings that
// matter) and `kestal compare DIR_A DIR_B` (the fit of each run and the
// correlation of their positions over the rows they share).
//
// The summary also prints, when DIR holds bootstrap_parties.csv, the
// distance between the two largest parties' medians per congress and its
// change from the first congress to the last, with their intervals.
//
// Both read the CSV results and, when present, run.json and members.csv;
// nothing is computed from the fixed-column files. A missing or malformed
// CSV file stops with exit status 2 naming the file and the line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestal {

// The summary of the run in `dir` as aligned plain text.
std::string summary_text(const std::filesystem::path& dir);

// The per-congress table as CSV: congress, party, party_name, members, and
// per dimension its median and standard deviation (rows of every party, then
// a row with party NA and party_name "all" for the whole congress).
std::string summary_csv(const std::filesystem::path& dir);

// The comparison of two runs as aligned plain text; the warnings (few rows
// matched, inputs that differ) are lines starting "warning: ".
std::string compare_text(const std::filesystem::path& a, const std::filesystem::path& b);

// The columns `text` (UTF-8) takes on a terminal: each character its width
// (a combining mark none, a wide character two), a byte that is not part of
// a UTF-8 sequence one. The tables of both texts are aligned by it.
std::size_t display_width(std::string_view text);

}  // namespace kestal
