// kestal-simulate: draws a legislature from the voting model and writes the
// five input files, a control file that runs them, and the truth behind them.
//
// The pieces, one file each:
//   random.cpp      the generator and its portable transforms
//   options.cpp     the command line
//   legislature.cpp who serves where, the true time paths and roll calls, the votes
//   files.cpp       the input files, the control file and the truth files
//   main.cpp        the entry
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kestal::sim {

// ---- Random numbers ----
//
// Only the raw 64-bit words of std::mt19937_64 are standardised; the library's
// distributions are not, so every transform is written here and the same seed
// gives the same files with any standard library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : gen_(seed) {}
  // Uniform on [0, 1): the 53 high bits of one word.
  double uniform();
  // Uniform on [lo, hi).
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  // Uniform integer on 0..n-1 (n >= 1).
  int below(int n);
  // Standard normal by Box-Muller; uses two words per call.
  double normal();
  bool chance(double p) { return uniform() < p; }

 private:
  std::mt19937_64 gen_;
};

// Standard normal distribution function.
double phi_cdf(double z);

// ---- Options ----

struct Options {
  std::uint64_t seed = 1;
  int congresses = 4;
  int first_congress = 1;
  int legislators = 50;      // per congress
  double turnover = 0.15;    // share of seats that change hands per congress
  int rollcalls = 40;        // per congress
  int chambers = 1;          // 2: a House of `legislators` seats and a Senate of `senators`
  int senators = 0;          // seats of the Senate (0: legislators / 4, at least 2)
  int senate_rollcalls = 0;  // roll calls of the Senate per congress (0: `rollcalls`)
  bool tables = false;       // also the member and vote tables kestal import reads
  double move = 0.3;
  double senate_shift = 0;  // added to dimension 1 of the path of a member first seated in the Senate //
                            // share of the Senate's open seats taken by a sitting House member
  int dims = 2;
  int degree = 1;
  double weight2 = 0.5;
  double beta = 5.0;
  double abstain = 0.05;
  double start = 0.1;  // standard deviation of the start-value noise
  bool rc_start_truth = false;
  double start_beta = -1;     // < 0: the true value
  double start_weight2 = -1;  // < 0: the true value
  std::string title = "SIMULATED LEGISLATURE";
  int passes = 2;
  std::string out = ".";
  bool help = false;

  int last_congress() const { return first_congress + congresses - 1; }
  int seats() const { return legislators + (chambers == 2 ? senators : 0); }
  int rollcalls_per_congress() const { return rollcalls + (chambers == 2 ? senate_rollcalls : 0); }
};

// Parses argv. On a bad option or value writes a message naming the option
// to standard error and exits with status 2.
Options parse_options(int argc, char** argv);

// The --help text.
std::string help_text();

// ---- The drawn legislature ----

struct Legislator {
  int id = 0;
  int party = 0;
  std::string name;         // exactly 11 characters
  std::vector<int> served;  // congresses served, ascending
  int first_chamber = 1;    // the chamber of his first seat (1 House, 2 Senate)
  double coef[2][4] = {};   // true Legendre coefficients by dimension
};

// One legislator-congress row.
struct Row {
  int congress = 0;
  int leg = 0;  // index into Legislature::legislators
  int state = 0;
  std::string stname;  // exactly 7 characters
  int dist = 0;
  double t = 0;          // time value among the served congresses
  double x[2] = {};      // true position
  double start[2] = {};  // start coordinates written to the legislator file
  int chamber = 1;       // 1 House, 2 Senate
};

struct RollCall {
  int congress = 0;
  int number = 0;
  double spr[2] = {};
  double mid[2] = {};
  double start_spr[2] = {};
  double start_mid[2] = {};
  int chamber = 1;  // 1 House, 2 Senate
};

struct Congress {
  int number = 0;
  std::vector<Row> rows;            // in file order
  std::vector<RollCall> rollcalls;  // in file order
  // votes[jj][k]: the digit (or ' ') of row k on roll call jj.
  std::vector<std::string> votes;
};

struct Legislature {
  std::vector<Legislator> legislators;
  std::vector<Congress> congresses;  // first..last, ascending
};

Legislature draw_legislature(const Options& opt);

// Legendre values (P0..P3) at t.
void legendre(double t, double p[4]);

// ---- Files ----

// Writes every file into opt.out; on a file that cannot be created writes a
// message to standard error and returns false.
bool write_files(const Options& opt, const Legislature& leg);

}  // namespace kestal::sim
