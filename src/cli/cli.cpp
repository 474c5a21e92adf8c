#include "cli/cli.hpp"
#include "cli/schema_command.hpp"
#include "cli/threads.hpp"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "bootstrap/bootstrap.hpp"
#include "driver/driver.hpp"
#include "import/import_cli.hpp"
#include "plot/plot_cli.hpp"
#include "probabilities/probabilities.hpp"
#include "summary/summary.hpp"
#include "webreport/webreport.hpp"

namespace kestal {

std::string version_text() {
  std::string v = std::string("kestal ") + KESTAL_VERSION;
  const std::string commit = KESTAL_GIT_COMMIT;
  if (!commit.empty()) v += " (commit " + commit + ")";
  return v;
}

namespace {

// The options of an estimation run, on `kestal` itself (the default command)
// and on `kestal run`.
void add_run_options(CLI::App& app, RunOptions& opt, RunTexts& texts) {
  app.add_option("--threads", opt.threads,
                 "threads of the estimation (default: every processor the run may use); the result "
                 "files are the same for every count but for the time of day (run.json records the count)")
      ->check(CLI::Range(0, 4096));  // KESTAL_THREADS is read only by an estimation (estimation_threads)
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

int cli_main(int argc, char** argv) {
  CLI::App app{
      "Estimates a dynamic spatial model of legislative roll-call voting by maximum likelihood.\n"
      "Without a command, runs the estimation in the current directory (as `kestal run`).",
      "kestal"};
  app.set_version_flag("--version", version_text());
  app.require_subcommand(0, 1);
  app.footer(
      "Exit status: 0 success, 1 the estimation stopped (a mismatch of the vote files or a\n"
      "failed legislator estimation), 2 bad input, a file that cannot be written, or usage.\n");

  RunOptions run_opt;
  RunTexts run_texts;
  add_run_options(app, run_opt, run_texts);

  std::string run_dir;
  CLI::App* run =
      app.add_subcommand("run", "Estimate in DIR (default: the current directory) from its KESTALSTART.DAT");
  run->add_option("DIR", run_dir, "directory of the control file and the input files");
  add_run_options(*run, run_opt, run_texts);

  add_plot_command(app);       // plot: runs in its own callback
  add_palette_command(app);    // palette, likewise
  add_import_commands(app);    // import and start: they run in their own callbacks
  add_summary_commands(app);   // summary and compare, likewise
  add_report_command(app);     // report, likewise
  add_bootstrap_command(app);  // bootstrap, likewise
  add_probabilities_command(app);
  add_schema_command(app);  // schema: the columns of the result files

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::RuntimeError& e) {
    return e.get_exit_code();  // a command that failed has said why
  } catch (const CLI::ParseError& e) {
    std::cerr << "kestal: " << e.what() << "\n\n" << app.help();
    return 2;
  }

  // A command registered with its own callback (import, start, plot) has run
  // inside parse(); it must not fall through to the estimation.
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  if (!chosen.empty() && chosen.front() != run) return 0;
  if (run->parsed() && !run_dir.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(run_dir, ec)) {
      std::cerr << "kestal: the run directory " << run_dir << " is not a directory\n";
      return 2;
    }
    run_opt.dir = run_dir;
  }
  if (const auto error =
          parse_run_texts(run_texts, app.count("--converge") + run->count("--converge") > 0,
                          app.count("--accelerate") + run->count("--accelerate") > 0, run_opt)) {
    std::cerr << "kestal: " << *error << "\n";
    return 2;
  }
  const ThreadChoice threads =
      estimation_threads(app.count("--threads") + run->count("--threads") > 0, run_opt.threads);
  if (!threads.error.empty()) {
    std::cerr << "kestal: " << threads.error << "\n";
    return 2;
  }
  if (!threads.warning.empty()) warn(threads.warning);
  run_opt.threads = threads.threads;
  run_opt.command.assign(argv, argv + argc);
  run_opt.version = KESTAL_VERSION;
  run_opt.commit = KESTAL_GIT_COMMIT;
  return run_program(run_opt);
}

}  // namespace kestal
