// The control file KESTALSTART.DAT: seven file names, a title, the run
// parameters and the starting weights, one line each.
//
//   lines 1-7   columns 1-64   file names (trailing blanks not part of a name)
//   line 8      columns 1-64   the title
//   line 9      "10I5"         ns, ndeg, nfirst, nlast, npass1, npass2
//   line 10     "15F8.4"       ns weights: w(ns+1), then w(2)..w(ns)
//
// Each line has its decode and encode here; the readers (control/, import/,
// bootstrap/) keep their own order of reading and their own checks.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/record_format.hpp"
#include "records/layout.hpp"

namespace kestal::codec {

// Control lines 1-7 by role, in the order of the file.
enum ControlName { kRcStart, kRcResult, kLegStart, kLegResult, kCongressTable, kLegVotes, kRcVotes };
constexpr int kControlNames = 7;
constexpr int kNameColumns = 64;
constexpr int kTitleLine = 8, kParamsLine = 9, kWeightsLine = 10, kControlLines = 10;

// The names an import, the simulator and the tests' fixture write.
inline constexpr std::array<const char*, kControlNames> kDefaultNames = {
    "RCSTART.DAT",  "RCRESULT.DAT", "LEGSTART.DAT", "LEGRESULT.DAT",
    "CONGRESS.DAT", "LEGVOTES.DAT", "RCVOTES.DAT"};

// Line 9.
struct RunParameters {
  enum Field { kNs, kNdeg, kNfirst, kNlast, kNpass1, kNpass2 };
  int ns = 0, ndeg = 0, nfirst = 0, nlast = 0, npass1 = 0, npass2 = 0;
  static const RecordFormat& format();  // "10I5": ten fields, the first six used
  bool operator==(const RunParameters&) const = default;
};

// Line 10: the weights in the file's order, w(ns+1) first.
struct Weights {
  std::vector<double> w;
  static const RecordFormat& format();  // "15F8.4"
  bool operator==(const Weights&) const = default;
};

// A control file; the names default to kDefaultNames.
struct ControlFile {
  std::array<std::string, kControlNames> names{kDefaultNames[0], kDefaultNames[1], kDefaultNames[2],
                                               kDefaultNames[3], kDefaultNames[4], kDefaultNames[5],
                                               kDefaultNames[6]};
  std::string title;
  RunParameters params;
  Weights weights;
  bool operator==(const ControlFile&) const = default;
};

// A name or title line's first 64 columns, blank padded: the run's echo.
std::string columns64(std::string_view line);
// The file name of a name line: its first 64 columns without trailing
// blanks and tabs.
std::string name_of(std::string_view line);

// Line 9's six parameters (a malformed field stops naming its columns).
RunParameters decode_parameters(std::string_view line, const Where& at);
// Line 10's first `count` weights.
Weights decode_weights(std::string_view line, const Where& at, int count);

std::string encode(const RunParameters& p);
std::string encode(const Weights& w);
// Columns 1-64 of `line` replaced by `name` (blank padded to 64 columns;
// what follows column 64 and the line end are kept).
void put_name(std::string& line, std::string_view name);

// The ten lines, each followed by `line_end`; the names as given, the title
// cut at 64 columns.
std::string encode(const ControlFile& c, std::string_view line_end = "\n");
// The ten lines of a control file (without their line ends); `file` names
// it in messages. Fewer than ten lines is for the caller to report.
ControlFile decode_control(std::span<const std::string> lines, std::string_view file);

}  // namespace kestal::codec
