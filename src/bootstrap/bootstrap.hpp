// The parametric bootstrap of a finished run: vote matrices drawn from the
// fitted model, each re-estimated as the run was, and the spread of the
// estimates over the replicates.
//
// The pieces, one file each:
//   fitted_run.cpp   the finished run: its control file, its input files, the
//                    last pass's estimates (from the CSV results)
//   draw.cpp         the probability of a yea and the drawn vote files
//   replicate.cpp    one replicate: its input, its estimation, what it keeps
//   merge.cpp        the replicates' spread: bootstrap*.csv
//   intervals.cpp    the statistics of one value: sd, bias, the interval kinds,
//                    and the alignment of a replicate to the run
//   parties_stats.cpp the parties' medians and distances: bootstrap_parties.csv
//   bootstrap_cli.cpp the `bootstrap` command, replicates on every core
//
// A replicate's draws depend only on the seed and its number, so its files
// are the same at every thread count, in every order, on every machine; its
// estimation runs through run_program, in a directory of its own.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bootstrap/intervals.hpp"
#include "codec/control_file.hpp"
#include "store/precision.hpp"

namespace kestal::boot {

// The largest seed and replicate number the command takes.
inline constexpr long long kMaxSeed = 2147483647;
inline constexpr int kMaxReplicates = 1000000;

// What the bootstrap was asked for.
struct Settings {
  long long seed = 1;
  int passes = 0;       // passes of a replicate; 0: as the run (npass1..npass2)
  bool fitted = false;  // start from the fitted values instead of the run's start files
  bool keep = false;    // keep the replicate's whole run
  bool quiet = false;
  int threads = 0;  // 0: every processor the program may use
  // The convergence rule of every replicate: the run's (run.json) unless
  // --converge is given on the bootstrap command. 0: every pass.
  double converge = 0;
  std::string accelerate;  // --accelerate's methods as run.json records them; empty: none
};

// A line of the control file: the run parameters of line 9 and the file
// names of lines 1-7.
struct Control : codec::RunParameters {  // line 9's parameters, decoded
  std::vector<std::string> lines;        // every line, without its line end
  std::string line_end = "\n";
  std::array<std::string, 7> names;  // lines 1-7, columns 1-64, blanks trimmed
};

// The last pass of the run, from its CSV results. Single-precision values
// read back exactly from their 9 digits.
struct Fitted {
  struct Row {  // legislators.csv: one legislator-congress row
    int congress = 0;
    std::string id, name, party;
    real x[2] = {};
    // The extended columns (kestal run --columns extended) as written:
    // degree, at_bound, chamber; empty without them.
    std::string degree = {}, at_bound = {}, chamber = {};
  };
  struct RollCall {  // rollcalls.csv: one roll call of the estimated congresses
    int congress = 0, number = 0, position = 0;
    bool estimated = false;
    real spr[2] = {}, mid[2] = {};
    std::string chamber = {};  // as written, with the extended columns
  };
  struct Path {  // paths.csv: one legislator
    std::string id, name, party;
    int degree = 0;
    real coef[2][4] = {};      // NaN beyond the degree or the dimensions
    std::string chamber = {};  // as written, with the extended columns
  };
  std::vector<Row> rows;
  std::vector<RollCall> rollcalls;
  std::vector<Path> paths;
  real weight2 = 0, beta = 0;  // weight2 NaN in one dimension
  int last_pass = 0;
  // The run's results have the extended columns (legislators.csv's
  // at_bound): the bootstrap's files copy them.
  bool extended = false;
};

// A finished run in DIR.
struct FittedRun {
  std::filesystem::path dir;
  Control control;
  Fitted fitted;
  std::string fingerprint;  // hash of the control file and the results: which run
  double converge = 0;      // the run's convergence tolerance (run.json); 0: every pass
  std::string accelerate;   // the run's --accelerate methods (run.json); empty: none
};

// Reads the run in `dir`; stops (exit 2) with a clear message when it is not
// a finished run: no control file, no CSV results, a last pass that is not
// the control file's last one, results that do not fit each other.
FittedRun read_fitted_run(const std::filesystem::path& dir);

// The probability of a yea of a legislator at `x` on a roll call with spreads
// `spr` and midpoints `mid`, under the weights: Phi(beta (exp(u_yea) -
// exp(u_nay))), with the roundings of the likelihood and its table lookup
// (the argument on the 0.0001 grid, within +-4.9999).
double yea_probability(int ns, const real* x, const real* spr, const real* mid, real weight2, real beta);

// The generator's seed of replicate k under seed s (both within range).
std::uint64_t replicate_seed(long long seed, int k);

// The two vote files of replicate k, drawn from the fitted model: every yea
// or nay of an estimated roll call of the estimated congresses redrawn (yea
// '1', nay '6'), every other digit kept. `legvotes` and `rcvotes` hold the
// run's files line by line (the line ends kept); they are rewritten in place.
void draw_votes(const FittedRun& run, std::uint64_t seed, std::vector<std::string>& legvotes,
                std::vector<std::string>& rcvotes);

// Where replicate k keeps what the merge needs.
std::filesystem::path replicate_dir(const std::filesystem::path& dir, int k);

// Runs replicate k with `threads` threads of estimation: draws, estimates in
// DIR/bootstrap/ (a work directory of its own) and keeps the result in
// replicate_dir(). The run's own files are only read. Returns the exit
// status of the estimation (0, or 1 for a stop of the model, which is kept
// as a replicate that estimated nothing); stops (exit 2) on bad input.
// `legvotes`, `rcvotes`: the run's vote files, line by line. The warnings of
// its estimation (the run's own, once per replicate) go to `warnings`.
int run_replicate(const FittedRun& run, const Settings& s, int k, int threads,
                  const std::vector<std::string>& legvotes, const std::vector<std::string>& rcvotes,
                  std::vector<std::string>& warnings);

// The convergence rule of the replicates into s.converge and s.accelerate:
// --converge [T] and --accelerate [METHODS] as `kestal run` takes them when
// `converge_given`, else the run's own. Stops (exit 2) on a bad text.
void choose_convergence(const FittedRun& run, Settings& s, const std::string& converge, bool converge_given,
                        const std::string& accelerate, bool accelerate_given);

// Reads a file line by line, each with its line end.
std::vector<std::string> read_lines_kept(const std::filesystem::path& p);

// Merges the replicates in DIR/bootstrap into DIR/bootstrap.csv,
// bootstrap_paths.csv, bootstrap_rollcalls.csv and bootstrap_weights.csv.
// `replicates` > 0: exactly 1..replicates must be present; 0: every
// replicate present, which must be 1..K without a gap. Every one must be of
// one seed and one setting, and of this run. Stops (exit 2) otherwise.
// Also writes bootstrap_parties.csv when the run has two parties (and
// removes an earlier one when it has not); `opt` adds the bias and the
// other interval kinds' columns. Returns the number merged.
int merge_replicates(const FittedRun& run, int replicates, const MergeOptions& opt = {});

// Stops (exit 2) when the run has fewer than two parties: the check of
// --parties, made before anything is run or written.
void require_parties(const FittedRun& run);

}  // namespace kestal::boot
