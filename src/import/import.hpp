// From a user's tables to the program's input: `kestal import` reads member
// and vote tables (CSV, plain or gzip) or a wide vote matrix and writes the
// five input files and a control file; `kestal start` recomputes the
// legislators' start coordinates of an existing five-file input.
//
// Nothing here touches the data store of a run or its result files: every
// routine takes what it reads as parameters. Bad input throws ImportError
// (message names the file, the line and the value); the command line turns it
// into exit status 2.
#pragma once

#include <csignal>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "records/atomic_output.hpp"
#include "records/interrupt.hpp"
#include "records/stop.hpp"

namespace kestal::import {

// Bad tables or options: the program's one error type, with status 2.
using ImportError = Stop;

// ---- The legislature as the input files hold it ----

// Vote digits as the input files write them.
inline constexpr char kNoRow = '0';  // no vote recorded (not a member then)

// Chambers of a two-chamber import, as bits: a member's chambers in a
// congress, a roll call's chamber (kHouse or kSenate).
inline constexpr unsigned kHouse = 1, kSenate = 2, kPresident = 4;

// "House", "Senate", "House;Senate", "President", ... (the bits in that
// order).
std::string chamber_names(unsigned bits);

// One legislator-congress row.
struct Member {
  int congress = 0;
  int id = 0;
  int state = 0;
  int district = 0;
  int party = 0;
  std::string stname;        // exactly 7 ASCII bytes, blank padded
  std::string name;          // exactly 11 ASCII bytes, blank padded
  std::string full_name;     // the whole name as the table has it (members.csv)
  std::string state_abbrev;  // the state column as the table has it (members.csv)
  std::string where;         // "FILE, line N" of the row, for messages
  unsigned chambers = 0;     // two-chamber import: the chambers of his rows in this congress
};

// One congress: its rows, its roll calls, and the digit of every row on
// every roll call (row k's digits are digits[k * rollnumbers.size() + jj]).
struct Congress {
  int number = 0;
  std::vector<Member> members;
  std::vector<int> rollnumbers;
  std::vector<char> digits;
  std::vector<unsigned> rc_chamber;  // two-chamber import: kHouse or kSenate per roll call, else empty
  char digit(std::size_t k, std::size_t jj) const { return digits[k * rollnumbers.size() + jj]; }
  // The chambers (kHouse, kSenate bits) on whose roll calls row k voted yea
  // or nay; 0 in a one-chamber import.
  unsigned voted_chambers(std::size_t k) const;
};

// Congresses in ascending order, only those with rows.
struct Legislature {
  std::vector<Congress> congresses;
  bool two_chambers = false;  // imported with --chambers House,Senate
};

// ---- Reading the tables ----

struct ImportOptions {
  std::vector<std::string> members;    // member tables
  std::vector<std::string> votes;      // vote tables
  std::vector<std::string> matrix;     // wide vote matrices (instead of the two above)
  std::vector<std::string> rollcalls;  // roll-call tables (descriptions), optional
  std::string chamber;                 // "House", "Senate", or empty: the one the tables hold
  bool two_chambers = false;           // --chambers House,Senate: both in one legislature
  bool with_president = false;         // keep the rows of chamber "President"
  int first = 1, last = 200;           // congresses imported
  bool latin1 = false;                 // the tables' text is Latin-1 (else UTF-8, checked)
  // Column names in the tables, by the standard name (congress, chamber,
  // rollnumber, icpsr, cast_code, state_icpsr, district_code, state_abbrev,
  // party_code, bioname, name, and the roll-call table's date, bill_number,
  // vote_question, vote_desc); absent keys keep the standard name.
  std::map<std::string, std::string> columns;
};

// A member left out of a congress: no yea or nay at all.
struct LeftOut {
  int congress = 0;
  int id = 0;
  std::string name;  // as in the members table (ASCII-folded)
  std::string where;
};

// Rows of chamber "President" left out (the tables' rows without
// --with-president): of the member tables (or matrices) and of the vote
// tables.
struct PresidentRows {
  long members = 0;
  long votes = 0;
};

// What the roll-call tables said of the imported roll calls.
struct RollcallInfo {
  std::string text;               // rollcall_info.csv; empty without roll-call tables
  long described = 0, total = 0;  // roll calls of the import with a row, of all
};

// A member with rows in both chambers in one congress: one row carries his
// votes in both.
struct BothChambers {
  int congress = 0;
  int id = 0;
  std::string name;
};

struct ReadResult {
  Legislature leg;
  std::vector<LeftOut> left_out;
  std::vector<BothChambers> both;  // two-chamber import
  PresidentRows president;
  RollcallInfo rollcall_info;
};

// Reads the member and vote tables (or the matrices) and builds the
// legislature: members by state, district and id within a congress, roll
// calls by number; members with no yea or nay left out. Throws ImportError
// on anything the input files cannot hold.
//
// With roll-call tables (opt.rollcalls), their rows of the imported chamber
// (keys congress, chamber, rollnumber; date, bill_number, vote_question and
// vote_desc where the table has them) become the text of rollcall_info.csv:
// one row per imported roll call in the order of the input files, NA where
// the tables have no row or an empty field. A key twice, a key column
// missing, or tables whose keys match no imported roll call throw.
ReadResult read_tables(const ImportOptions& opt);

// ---- Start coordinates ----

struct Orientation {
  enum Kind { kDefault, kParty, kId } kind = kDefault;
  int value = 200;  // the party code or the identification number
};

// Parses "party:200" or "id:12345"; throws ImportError otherwise.
Orientation parse_orientation(const std::string& text);

// Legislator start coordinates, per congress and row (coordinate 2 is 0 in
// one dimension): the leading principal components of the double-centred
// squared disagreement between members on the congress's roll calls that are
// not lopsided, scaled so that the largest norm is 0.9, oriented as asked.
std::vector<std::vector<std::array<double, 2>>> start_coordinates(const Legislature& leg, int dims,
                                                                  const Orientation& orient);

// Flips dimensions of whole congresses: dimension 1 by the rule (by default
// the first congress by party 200), then every congress not fixed by it
// agrees with the nearest oriented congress before it (after it, for those
// before the first), judged by the members they share; a congress sharing
// no member with an oriented one takes party 200 on dimension 1.
void orient_coordinates(const Legislature& leg, std::vector<std::vector<std::array<double, 2>>>& x, int dims,
                        const Orientation& orient);

// Stops when the rule names a party or a member that no imported congress
// holds (it would orient nothing).
void check_orientation(const Legislature& leg, const Orientation& orient);

// Minority share rule of the loaders: yeas or nays, and a minority share not
// below the single-precision value of 0.025.
bool usable_rollcall(int yeas, int nays);
// The roll calls of congress g that the rule keeps.
int usable_rollcalls(const Congress& g);

// ---- Writing ----

struct RunSettings {
  int dims = 2, degree = 1, passes = 3;
  std::string title;
};

// Writes CONGRESS.DAT, RCSTART.DAT, RCVOTES.DAT, LEGSTART.DAT, LEGVOTES.DAT,
// KESTALSTART.DAT, members.csv, import_report.txt and, when `rollcall_info`
// is not empty, rollcall_info.csv into `dir` (created if needed): each
// to a temporary name first, then all renamed, so that a failure leaves no
// partial set that looks valid.
void write_input(const std::filesystem::path& dir, const Legislature& leg,
                 const std::vector<std::vector<std::array<double, 2>>>& starts, const RunSettings& run,
                 const std::string& report, const std::string& rollcall_info = {});

// The files of an earlier import or run in a directory: the input files an
// import writes and the results a run writes there (the fixed names, the
// tidy CSVs, and the result files its control file names in it).
struct EarlierRun {
  std::vector<std::string> inputs, results;
};
EarlierRun earlier_run(const std::filesystem::path& dir);

// Removes the files `names` of `dir`; throws ImportError.
void remove_results(const std::filesystem::path& dir, const std::vector<std::string>& names);

// A CSV field: quoted when it holds a comma, a quote or a line end; NA when
// empty.
std::string csv_field(const std::string& s);

// "A, B, C".
std::string joined(const std::vector<std::string>& names);

// Text of members.csv: congress, id, the whole name, the state as the table
// has it, the party code and its name, one row per member and congress of
// the input files (RFC 4180, NA for what is unknown); a two-chamber import
// adds a last column, chamber: "House", "Senate", "House;Senate" for a
// member of both in that congress (one row), or "President".
std::string members_csv(const Legislature& leg);

// Text of import_report.txt: the totals per congress, the members left out
// and the President's rows left out; in a two-chamber import also the
// members with rows in both chambers in one congress (`both`) and, per
// congress, the members who bridge the chambers.
std::string import_report(const Legislature& leg, const std::vector<LeftOut>& left_out,
                          const PresidentRows& president = {}, const std::vector<BothChambers>& both = {});

// Two-chamber import: the ids whose rows voted on roll calls of both
// chambers over the congresses imported (in one congress or in different
// ones), ascending.
std::vector<int> bridging_ids(const Legislature& leg);

// ---- kestal start ----

// Files written to a temporary name and renamed together at the end, all
// or none (an AtomicOutputSet); whatever is not committed is removed.
class FileSet {
 public:
  explicit FileSet(std::filesystem::path dir) : dir_(std::move(dir)) {}
  // Writes `text` to the temporary file of `name`; throws ImportError.
  void write(const std::string& name, const std::string& text);
  // Renames every file to its name; throws ImportError, leaving the earlier
  // files as they were.
  void commit();

 private:
  std::filesystem::path dir_;
  AtomicOutputSet set_;
};

// kestal start: reads the control file of `dir`, the congress table, the
// legislator file and the legislator vote file, and rewrites the legislator
// file with new start coordinates (columns 41-54; every other column kept).
// dims 0: the dimensions of control line 9. Returns the rows rewritten.
int run_start(const std::filesystem::path& dir, int dims, const Orientation& orient);

// Folds UTF-8 text to ASCII (transliterated where possible, '?' otherwise)
// and cuts or pads it with blanks to exactly `width` bytes.
std::string ascii_field(const std::string& text, std::size_t width);

}  // namespace kestal::import
