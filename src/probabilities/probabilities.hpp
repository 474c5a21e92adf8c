// `kestal probabilities`: the model's probability of every vote cast in the
// last pass of a finished run, one CSV row per vote.
//
// The run is read back as the bootstrap reads it (its control file, the last
// pass's positions, roll calls and weights from the CSV results); the votes
// are streamed from the legislator vote file, a block of rows at a time, so
// that memory does not grow with the number of votes. Each vote's value is
// the likelihood's own (vote_value, the normal tables of the run), so the
// logarithms of the probabilities add up to the run's log-likelihood. The
// blocks are formed (and, for a .gz file, compressed) in parallel and written
// in order: the output is the same for every thread count.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace kestal::probs {

struct Request {
  std::filesystem::path dir;               // the run
  int congress = 0;                        // 0: every congress estimated
  std::string out;                         // empty: standard output; a name ending in .gz: gzip
  int threads = 0;                         // 0: the default count
  std::optional<std::string> env_threads;  // KESTAL_THREADS as main read it: the default count
};

// What the table holds, for the caller's closing line.
struct Written {
  long long votes = 0;
  long long correct = 0;
  double loglik = 0;  // the votes' lp summed in row order, in double
};

// Writes the table for `req`. Stops (exit 2) with a message naming the file
// and what is wrong when the run is not a finished run, the congress is not
// one of the run's, --out names a file of the run, or the vote files do not
// give the votes the results count; the run's files are only read. A table
// for a file is written under a temporary name and renamed when complete.
Written write_probabilities(const Request& req);

}  // namespace kestal::probs
