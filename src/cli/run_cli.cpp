// `kestal run [DIR]`, and `kestal` alone with the same options: the
// estimation.
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "cli/command.hpp"
#include "cli/threads.hpp"
#include "driver/driver.hpp"
#include "driver/run_texts.hpp"
#include "records/records.hpp"

namespace kestal {

namespace {

// The options of an estimation run, on `kestal` itself (the default command)
// and on `kestal run`.
void add_run_options(CLI::App& app, RunOptions& opt, RunTexts& texts) {
  app.add_option("--threads", opt.threads,
                 "threads of the estimation (default: every processor the run may use); the result "
                 "files are the same for every count but for the time of day (run.json records the count)")
      ->check(CLI::Range(0, 4096));  // KESTAL_THREADS matters only to an estimation (estimation_threads)
  app.add_flag("-q,--quiet", opt.quiet, "no progress lines on standard error");
  app.add_option("--converge", texts.converge,
                 "stop after the first pass that the verdict judges converged at tolerance T (default " +
                     tolerance_text(kDefaultTolerance) +
                     " when given without a value, as --converge or --converge=T): over the last " +
                     std::to_string(kVerdictWindow) +
                     " passes, projected to the end of the passes, the median change of the positions at "
                     "most T in every dimension, the log-likelihood's gain at most T * " +
                     tolerance_text(kLoglikPerVoteFactor) +
                     " per vote, beta's change at most T * beta, the weight's at most T. T is a number in "
                     "(0, 0.5]. The control file's passes stay the maximum. Without it every pass runs and "
                     "the last is judged at " +
                     tolerance_text(kDefaultTolerance))
      ->expected(0, 1);
  app.add_option("--accelerate", texts.accelerate,
                 "with --converge: extrapolate across the passes, each step kept only when the "
                 "log-likelihood rises (METHODS, comma-separated: scale, a search along the drift of the "
                 "spatial scale and the weights after each pass; squarem, a squared extrapolation over two "
                 "passes; weights, weight searches that look closer before they keep a weight; slopes, the "
                 "legislators' slopes searched from their previous values instead of zero; default " +
                     std::string(kDefaultAcceleration) + ")")
      ->expected(0, 1);
  app.add_option_function<std::string>(
         "--columns",
         [&opt](const std::string& v) {
           results::ColumnChoice c{};
           results::parse_column_choice(v, c);
           opt.columns = c;
         },
         "the columns of the CSV results: standard (the default), or extended, which adds legislators.csv's "
         "degree, at_bound and chamber and the chamber of paths.csv and rollcalls.csv (run.json records "
         "it; kestal schema --json lists the columns of each set)")
      ->check(CLI::IsMember({"standard", "extended"}));
}

}  // namespace

CommandRun add_run_command(CLI::App& app) {
  struct State {
    RunOptions opt;
    RunTexts texts;
    std::string dir;
  };
  const auto st = std::make_shared<State>();
  add_run_options(app, st->opt, st->texts);
  CLI::App* run =
      app.add_subcommand("run", "Estimate in DIR (default: the current directory) from its KESTALSTART.DAT");
  run->add_option("DIR", st->dir, "directory of the control file and the input files");
  add_run_options(*run, st->opt, st->texts);
  CLI::App* top = &app;
  return [st, top, run](const Invocation& line) {
    RunOptions& opt = st->opt;
    if (run->parsed() && !st->dir.empty()) {
      std::error_code ec;
      if (!std::filesystem::is_directory(st->dir, ec))
        fail("the run directory " + st->dir + " is not a directory");
      opt.dir = st->dir;
    }
    const auto given = [&](const char* name) { return top->count(name) + run->count(name) > 0; };
    if (const auto error = parse_run_texts(st->texts, given("--converge"), given("--accelerate"), opt))
      fail(*error);
    const ThreadChoice threads = estimation_threads(given("--threads"), opt.threads, line.env.threads);
    if (!threads.error.empty()) fail(threads.error);
    if (!threads.warning.empty()) warn(threads.warning);
    opt.threads = threads.threads;
    opt.command = line.args;
    opt.version = KESTAL_VERSION;
    opt.commit = KESTAL_GIT_COMMIT;
    return run_program(opt);
  };
}

}  // namespace kestal
