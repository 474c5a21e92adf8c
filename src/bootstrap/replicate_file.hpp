// The file a replicate keeps for the merge, DIR/bootstrap/replicate-K/
// replicate.txt (replicate.txt.gz, compressed with zlib, when large): what it
// was drawn and estimated with, and its estimates as the CSV results wrote
// them (9 digits, exact).
//
//   kestal bootstrap replicate
//   seed,S / replicate,K / run,FINGERPRINT / passes,P / start,original|fitted / status,0|1
//   and, estimated to a verdict only (--converge):
//   converge,T / accelerate,METHODS|none / verdict,1|0|NA,PASSES_RUN,EXTRAPOLATIONS
//   weights,WEIGHT2,BETA
//   legislators,N   then N lines ESTIMATED,DIM1,DIM2
//   paths,N         then N lines ID,DIM1_COEF0..3,DIM2_COEF0..3
//   rollcalls,N     then N lines ESTIMATED,SPREAD1,MIDPOINT1,SPREAD2,MIDPOINT2
//   end
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestal::boot {

struct ReplicateMeta {
  long long seed = 0;
  int replicate = 0;
  std::string run;  // fingerprint of the run it was drawn from
  int passes = 0;
  std::string start;  // "original" or "fitted"
  int status = 0;     // exit status of its estimation (1: stopped, no estimates)
  // Its convergence rule: the tolerance as "%g" prints it (empty: every
  // pass ran) and the methods of --accelerate (empty: none).
  std::string converge, accelerate;
  // With a rule: whether the verdict found it converged (1, 0; -1 when its
  // estimation stopped), after how many passes, with how many extrapolations.
  int converged = -1, passes_run = 0, extrapolations = 0;

  // Seed and setting: what every replicate of one merge shares.
  bool same_setting(const ReplicateMeta& o) const {
    return seed == o.seed && run == o.run && passes == o.passes && start == o.start && same_rule(o);
  }
  bool same_rule(const ReplicateMeta& o) const {
    return converge == o.converge && accelerate == o.accelerate;
  }
  std::string setting_text() const;
  std::string rule_text() const;  // "tolerance 0.005, accelerate scale,weights"; "no convergence rule"
};

struct ReplicateValues {
  struct Row {
    bool estimated = false;
    std::string x[2];
  };
  struct Path {
    std::string id;
    std::string coef[8];  // dimension 1 orders 0-3, then dimension 2
  };
  struct RollCall {
    bool estimated = false;
    std::string v[4];  // spread1, midpoint1, spread2, midpoint2
  };
  std::vector<Row> rows;
  std::vector<Path> paths;
  std::vector<RollCall> rollcalls;
  std::string weight2 = "NA", beta = "NA";
};

// Writes replicate.txt (or .txt.gz) into `dir`; stops (exit 2) when it cannot.
void write_replicate_file(const std::filesystem::path& dir, const ReplicateMeta& meta,
                          const ReplicateValues& v);

// Reads the replicate kept in `dir`; stops (exit 2) naming the file when it
// is missing, cut short or malformed.
void read_replicate_file(const std::filesystem::path& dir, ReplicateMeta& meta, ReplicateValues& v);

}  // namespace kestal::boot
