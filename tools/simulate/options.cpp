/*
 * Turns the command line into a checked Options and holds the help text. parse_options walks argv
 * once and converts the numbers with to_int, to_seed and to_real. Only after the loop does it fill
 * the defaults that depend on other options and check sums and products, because options may come
 * in any order. Unfit input ends the process through bad, so a caller gets back either values that
 * passed the checks or an Options with help set, which has skipped the final ones.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "simulate/simulate.hpp"

namespace kestal::sim {
namespace {

// Limits of the input layouts and of the data store that reads them.
constexpr int kMaxLegislatorsPerCongress = 600;  // digits of a roll-call vote record
constexpr int kMaxRollCallsPerCongress = 2901;   // legislator-side vote flags
// Bounds the count and the first number one by one, and the last number after the loop: 51
// congresses from 150 on end at 200 and pass, 52 end at 201 and do not.
constexpr int kMaxCongress = 200;                // congress numbers the program reads
constexpr long kMaxRows = 54001;                 // legislator-congress rows
constexpr long kMaxRollCalls = 99001;            // roll calls in all
constexpr int kTitleWidth = 64;                  // control line 8

// Prints one line and exits with status 2. Being noreturn, it lets the callers go on as if the
// value were good. The lengths are passed to printf because a string_view need not end in a null
// character.
[[noreturn]] void bad(std::string_view option, std::string_view why) {
  std::fprintf(stderr, "kestal-simulate: %.*s: %.*s (see --help)\n", static_cast<int>(option.size()),
               option.data(), static_cast<int>(why.size()), why.data());
  std::exit(2);
}

long long to_int(std::string_view option, const std::string& text, long long lo, long long hi) {
  // strtoll would turn an empty text into 0 with end at the terminator, which the test below would
  // accept.
  if (text.empty()) bad(option, "needs an integer value");
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  // The whole text must be used up: "40x" stops at the x and is refused. Both limits of the range
  // checked next are allowed values.
  if (*end != '\0' || errno == ERANGE) bad(option, "'" + text + "' is not an integer");
  if (v < lo || v > hi)
    bad(option, "'" + text + "' is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return v;
}

std::uint64_t to_seed(std::string_view option, const std::string& text) {
  // strtoull accepts a minus sign and wraps the value round, so "-1" would become
  // 18446744073709551615.
  if (text.empty() || text[0] == '-' || text[0] == '+') bad(option, "needs a non-negative integer");
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE) bad(option, "'" + text + "' is not a non-negative integer");
  return v;
}

double to_real(std::string_view option, const std::string& text, double lo, double hi, bool hi_open = false) {
  if (text.empty()) bad(option, "needs a number");
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // This has to come before the range test: a NaN compares false with both limits and would pass
  // it. It also refuses "inf" and "1e999", which strtod turns into infinity, so errno is not
  // needed.
  if (*end != '\0' || !std::isfinite(v)) bad(option, "'" + text + "' is not a number");
  // With hi_open the upper limit itself is refused: --abstain takes 0.99 but not 1, and the
  // message shows the range as [0, 1).
  if (v < lo || v > hi || (hi_open && v == hi)) {
    char range[96];
    std::snprintf(range, sizeof range, "must lie in [%g, %g%s", lo, hi, hi_open ? ")" : "]");
    bad(option, "'" + text + "' " + range);
  }
  return v;
}

}  // namespace

// The limits in this text (600, 2901, 200, 64) repeat the constants above by hand, so a change to
// one needs the other.
std::string help_text() {
  return R"(Usage: kestal-simulate [OPTION VALUE]...
Draws a legislature from the dynamic spatial voting model and writes the five
input files (CONGRESS.DAT, RCSTART.DAT, RCVOTES.DAT, LEGSTART.DAT,
LEGVOTES.DAT), a KESTALSTART.DAT that runs them, and the truth behind them
(TRUTH_LEGISLATORS.csv, TRUTH_ROLLCALLS.csv, TRUTH_PATHS.csv,
TRUTH_PARAMS.csv). Options take their value as the next argument or after '='.

  --seed N             seed of the random numbers (default 1); the same seed
                       gives the same files on every machine
  --congresses N       number of congresses simulated (default 4)
  --first-congress C   number of the first congress (default 1); congress
                       records 1..C-1 are written with no roll calls and no
                       legislators; from 35 on the party pair 100/200 is the
                       one the tallies use. C+N-1 may not exceed 200
  --legislators N      legislators (seats) per congress, 1-600 (default 50)
  --turnover S         share of seats that change hands from one congress to
                       the next, 0-1 (default 0.15); a seat is taken by a new
                       member or by a former member of its state returning
                       after a gap
  --rollcalls N        roll calls per congress, 1-2901 (default 40)
  --chambers N         1 (default) or 2: a House and a Senate in each
                       congress, on one scale; the rows of a congress are
                       the House's, then the Senate's, its roll calls the
                       House's, then the Senate's (each numbered from 1), a
                       member voting 0 on the other chamber's roll calls
  --senators N         seats of the Senate with --chambers 2 (default
                       --legislators / 4, at least 2)
  --senate-rollcalls N roll calls of the Senate per congress with --chambers 2
                       (default: --rollcalls)
  --move S             with --chambers 2, the share of the Senate's open seats
                       taken by a sitting member of the House, 0-1 (default
                       0.3): he keeps his one time path through both
  --senate-shift D     with --chambers 2, added to the centre of dimension 1
                       of the members first seated in the Senate (default 0):
                       a Senate that sits apart, which only the members who
                       move can tie to the House's scale
  --tables             also write MEMBERS.csv and VOTES.csv, the legislature
                       as the member and vote tables kestal import reads
                       (chamber House, or House and Senate with --chambers 2)
  --dims D             dimensions of the space, 1 or 2 (default 2)
  --degree K           degree of the legislators' true time paths, 0-3
                       (default 1)
  --weight2 W          true weight of dimension 2 (default 0.5; used with
                       --dims 2)
  --beta B             true scale of the utility difference (default 5)
  --abstain S          share of votes not cast, 0 to below 1 (default 0.05);
                       written mostly as 9, some as 0 and some blank
  --start SD           standard deviation of the normal noise added to the
                       true positions for the legislator start coordinates,
                       and to the true roll calls with --rc-start truth
                       (default 0.1); a legislator start beyond radius 0.999
                       is pulled back onto it, inside the unit circle
  --rc-start MODE      roll-call start coordinates: zero (all zeros, the
                       default) or truth (true spread and midpoint + noise)
  --start-beta B       starting scale written to the control file (default:
                       the true --beta)
  --start-weight2 W    starting weight of dimension 2 written to the control
                       file (default: the true --weight2)
  --title TEXT         title line of the control file, at most 64 characters
                       (default "SIMULATED LEGISLATURE")
  --passes N           last pass number of the run (npass2; npass1 is 1)
                       (default 2)
  --out DIR            directory for every file written, created if missing
                       (default: the current directory)
  --help               print this text and exit

Votes: yea digits 1-3 and nay digits 4-6 (mostly 1 and 6), drawn with the
probability of the model. Parties 100 and 200 are centred at -0.4 and +0.4 on
dimension 1.
)";
}

Options parse_options(int argc, char** argv) {
  Options o;
  // Flags are needed because 0 is a valid value for both options and can't stand for "not given".
  bool start_beta_given = false;
  bool start_weight2_given = false;
  for (int a = 1; a < argc; ++a) {
    std::string arg = argv[a];
    // Help wins over whatever follows it, but an earlier bad option has already ended the process.
    // Right after an option that needs a value, "--help" is taken as that value and does not get
    // here.
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      return o;
    }
    // Takes no value, so it is handled before the split; "--tables=1" goes on and ends as an
    // unknown option.
    if (arg == "--tables") {
      o.tables = true;
      continue;
    }
    if (arg.rfind("--", 0) != 0) bad(arg, "unexpected argument; options start with --");
    std::string name = arg;
    std::string value;
    bool have_value = false;
    // Only the first '=' splits, so "--title=A=B" gives the title "A=B". "--title=" gives an empty
    // value and, through have_value, leaves the next argument alone.
    if (auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      have_value = true;
    }
    // Has to match the chain of names below: a name only in this list would be accepted and
    // ignored, and one only in the chain would be refused as unknown before reaching it.
    static const char* const known[] = {
        "--seed",     "--congresses", "--first-congress",   "--legislators", "--turnover",    "--rollcalls",
        "--dims",     "--degree",     "--weight2",          "--beta",        "--abstain",     "--start",
        "--rc-start", "--start-beta", "--start-weight2",    "--title",       "--passes",      "--out",
        "--chambers", "--senators",   "--senate-rollcalls", "--move",        "--senate-shift"};
    bool is_known = false;
    for (const char* k : known) is_known = is_known || name == k;
    if (!is_known) bad(name, "unknown option");
    if (!have_value) {
      if (a + 1 >= argc) bad(name, "needs a value");
      // The next argument is taken whatever it looks like, which lets "--senate-shift -0.1" work.
      // Moving the loop index keeps it from being read as an option as well.
      value = argv[++a];
    }
    if (name == "--seed")
      o.seed = to_seed(name, value);
    else if (name == "--congresses")
      o.congresses = static_cast<int>(to_int(name, value, 1, kMaxCongress));
    else if (name == "--first-congress")
      o.first_congress = static_cast<int>(to_int(name, value, 1, kMaxCongress));
    else if (name == "--legislators")
      o.legislators = static_cast<int>(to_int(name, value, 1, kMaxLegislatorsPerCongress));
    else if (name == "--turnover")
      o.turnover = to_real(name, value, 0, 1);
    else if (name == "--rollcalls")
      o.rollcalls = static_cast<int>(to_int(name, value, 1, kMaxRollCallsPerCongress));
    else if (name == "--chambers")
      o.chambers = static_cast<int>(to_int(name, value, 1, 2));
    else if (name == "--senators")
      o.senators = static_cast<int>(to_int(name, value, 1, kMaxLegislatorsPerCongress));
    else if (name == "--senate-rollcalls")
      o.senate_rollcalls = static_cast<int>(to_int(name, value, 1, kMaxRollCallsPerCongress));
    else if (name == "--move")
      o.move = to_real(name, value, 0, 1);
    else if (name == "--senate-shift")
      o.senate_shift = to_real(name, value, -0.4, 0.4);
    else if (name == "--dims")
      o.dims = static_cast<int>(to_int(name, value, 1, 2));
    else if (name == "--degree")
      o.degree = static_cast<int>(to_int(name, value, 0, 3));
    else if (name == "--weight2")
      o.weight2 = to_real(name, value, 0, 99);
    else if (name == "--beta")
      o.beta = to_real(name, value, 0, 999);
    else if (name == "--abstain")
      o.abstain = to_real(name, value, 0, 1, true);
    else if (name == "--start")
      o.start = to_real(name, value, 0, 10);
    else if (name == "--rc-start") {
      if (value == "zero")
        o.rc_start_truth = false;
      else if (value == "truth")
        o.rc_start_truth = true;
      else
        bad(name, "'" + value + "' is neither zero nor truth");
    } else if (name == "--start-beta") {
      o.start_beta = to_real(name, value, 0, 999);
      start_beta_given = true;
    } else if (name == "--start-weight2") {
      o.start_weight2 = to_real(name, value, 0, 99);
      start_weight2_given = true;
    } else if (name == "--title") {
      if (value.size() > kTitleWidth) bad(name, "longer than 64 characters");
      // Bytes above 127 are refused whether char is signed or not: they are then either negative,
      // below ' ', or greater than '~'.
      for (char ch : value)
        if (ch < ' ' || ch > '~') bad(name, "only printable ASCII characters are allowed");
      o.title = value;
    } else if (name == "--passes")
      o.passes = static_cast<int>(to_int(name, value, 1, 99999));
    else if (name == "--out") {
      if (value.empty()) bad(name, "needs a directory name");
      o.out = value;
    }
  }
  // Done after the loop so that the start value follows the last --beta given, wherever it stands
  // on the command line.
  if (!start_beta_given) o.start_beta = o.beta;
  if (!start_weight2_given) o.start_weight2 = o.weight2;

  if (o.chambers == 2) {
    // 0 means not given, since to_int refuses values below 1 for these two options. The division
    // drops the remainder: 50 legislators give 12 senators, and 6 give 1, which is raised to 2.
    if (o.senators == 0) o.senators = std::max(2, o.legislators / 4);
    if (o.senate_rollcalls == 0) o.senate_rollcalls = o.rollcalls;
    // Both chambers share the rows of one congress. The default Senate counts too: 480 legislators
    // bring 120 senators and just fit, while 500 bring 125 and are refused even though --senators
    // was not given.
    if (o.legislators + o.senators > kMaxLegislatorsPerCongress)
      bad("--senators", std::to_string(o.legislators + o.senators) + " rows in a congress (--legislators + " +
                            "--senators) exceed " + std::to_string(kMaxLegislatorsPerCongress));
    // Without --senate-rollcalls the House's number counts twice, so 1450 roll calls pass (2900)
    // and 1451 do not (2902).
    if (o.rollcalls + o.senate_rollcalls > kMaxRollCallsPerCongress)
      bad("--senate-rollcalls", std::to_string(o.rollcalls + o.senate_rollcalls) +
                                    " roll calls in a congress (--rollcalls + --senate-rollcalls) exceed " +
                                    std::to_string(kMaxRollCallsPerCongress));
  } else if (o.senators != 0 || o.senate_rollcalls != 0) {
    // A Senate size without a Senate is refused rather than ignored; when both options were given,
    // only --senators is named.
    bad(o.senators != 0 ? "--senators" : "--senate-rollcalls", "needs --chambers 2");
  }

  // Combinations the layouts or the store cannot hold.
  if (o.last_congress() > kMaxCongress)
    bad("--congresses", "the last congress " + std::to_string(o.last_congress()) + " (--first-congress + " +
                            "--congresses - 1) exceeds " + std::to_string(kMaxCongress));
  // Each option can be within its own limit and the product still too large: 90 congresses of 600
  // rows make 54000 and fit, 91 make 54600 and do not.
  if (static_cast<long>(o.congresses) * o.seats() > kMaxRows)
    bad("--legislators", std::to_string(static_cast<long>(o.congresses) * o.seats()) +
                             " legislator rows in all exceed " + std::to_string(kMaxRows));
  // In the same way, 34 congresses of 2901 roll calls make 98634 and fit, while 35 make 101535.
  if (static_cast<long>(o.congresses) * o.rollcalls_per_congress() > kMaxRollCalls)
    bad("--rollcalls", std::to_string(static_cast<long>(o.congresses) * o.rollcalls_per_congress()) +
                           " roll calls in all exceed " + std::to_string(kMaxRollCalls));
  return o;
}

}  // namespace kestal::sim
