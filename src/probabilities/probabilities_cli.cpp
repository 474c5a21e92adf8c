// The `probabilities` command.
#include <cstdio>
#include <memory>

#include "cli/command.hpp"
#include "probabilities/probabilities.hpp"
#include "records/records.hpp"

namespace kestal {

namespace {

// These defaults stand when an option is absent; 0 threads, congress 0 and an empty out then have
// the meanings Request gives them.
struct ProbArgs {
  std::string dir = ".";
  int congress = 0;
  std::string out;
  int threads = 0;
  bool quiet = false;
};

}  // namespace

CommandRun add_probabilities_command(CLI::App& app) {
  // Held by shared pointer because the parser fills these fields after this function has returned
  // and the returned lambda reads them later still; a local struct would be gone by then.
  auto a = std::make_shared<ProbArgs>();
  CLI::App* cmd = app.add_subcommand(
      "probabilities",
      "The model's probability of every vote cast (yea or nay) in the last pass of the finished run in DIR, "
      "one CSV row per vote: congress, rollcall, id, vote, probability, predicted, correct");
  cmd->add_option("DIR", a->dir, "directory of the finished run (default: the current directory)");
  // The check refuses an explicit 0, so 0 reaches the request only when the option is absent.
  cmd->add_option("--congress", a->congress, "only the votes of congress C")->check(CLI::Range(1, 9999));
  cmd->add_option("--out", a->out,
                  "write the table to FILE (gzip-compressed when FILE ends in .gz) instead of the standard "
                  "output; written under a temporary name and renamed when complete");
  cmd->add_option("--threads", a->threads,
                  "threads (default: KESTAL_THREADS, else every processor the command may use); the table is "
                  "the same for every count")
      ->check(CLI::Range(0, 4096));
  cmd->add_flag("-q,--quiet", a->quiet, "no closing line on standard error");
  return [a](const Invocation& line) {
    probs::Request req;
    req.dir = a->dir;
    req.congress = a->congress;
    req.out = a->out;
    req.threads = a->threads;
    req.env_threads = line.env.threads;
    const probs::Written w = probs::write_probabilities(req);
    if (!a->quiet) {
      // Standard error keeps this line out of a table sent to standard output. An empty name adds
      // nothing after the figure; "p.csv" adds ", written to p.csv".
      std::fprintf(stderr, "probabilities: %lld votes, %lld predicted correctly, log-likelihood %.6f%s%s\n",
                   w.votes, w.correct, w.loglik, a->out.empty() ? "" : ", written to ", a->out.c_str());
    }
    return 0;
  };
}

}  // namespace kestal
