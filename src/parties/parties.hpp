// The names of the party codes of the public congressional roll-call data
// (the codes of its member tables' `party_code`), in one table that the
// import, the tidy CSVs, the plots, the summary and the report all read.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestal {

// The name of a public party code ("Democrat" for 100, "Republican" for 200,
// "Independent" for 328, ...); empty for a code the table does not hold.
std::string_view party_name_of(int code);

// The name to show for a code: its name in the table, else "party CODE".
std::string party_label(int code);

// ---- The parties' colours ----
// One palette for the figures, the report and the wrappers (which read it
// from `kestal palette`): Okabe-Ito, whose colours stay apart for readers
// with the common colour-vision deficiencies. Democrat (100) blue,
// Republican (200) vermillion; the other parties of a run take the others
// in turn, in the order of their codes: bluish green first (the Independent
// beside the two main parties: far from both), then reddish purple, sky
// blue, orange (next to vermillion, so late) and grey. Yellow is left out:
// too faint on white.
struct Colour {
  double r, g, b;           // 0-1
  std::string hex() const;  // "#RRGGBB"
};
inline constexpr Colour kDemocratColour{0, 0.447, 0.698};    // #0072B2
inline constexpr Colour kRepublicanColour{0.835, 0.369, 0};  // #D55E00
inline constexpr std::array<Colour, 5> kOtherPartyColours{{
    {0, 0.620, 0.451},      // bluish green #009E73
    {0.800, 0.475, 0.655},  // reddish purple #CC79A7
    {0.337, 0.706, 0.914},  // sky blue #56B4E9
    {0.902, 0.624, 0},      // orange #E69F00
    {0.45, 0.45, 0.45},     // grey #737373
}};

// The colour of `party` among the party codes `codes` of a run (in any
// order, repeats allowed; `party` need not be among them).
Colour party_colour_among(const std::vector<int>& codes, int party);

// The palette of the codes `codes` (each once, in code order) as CSV
// ("party,name,colour" and a row per code) or, when `json`, as a JSON array
// of {"party", "name", "colour"} objects.
std::string palette_text(const std::vector<int>& codes, bool json);

// ---- The chamber ----

// The chamber that a run's title names: "House" or "Senate" when it holds
// one of the two words (as words of their own, in any case) and not the
// other, else "".
std::string chamber_of_title(std::string_view title);

// The chamber of the run in `dir`: of the title on line 8 of its control
// file, KESTALSTART.DAT; "" when the file or the line is missing or names
// no chamber.
std::string chamber_of_run(const std::filesystem::path& dir);

}  // namespace kestal
