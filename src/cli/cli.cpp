#include "cli/cli.hpp"
#include "cli/threads.hpp"

#include <CLI/CLI.hpp>
#include <iostream>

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
void add_run_options(CLI::App& app, RunOptions& opt) {
  app.add_option("--threads", opt.threads,
                 "threads of the estimation (default: every processor the run may use); the result "
                 "files are the same for every count but for the time of day (run.json records the count)")
      ->check(CLI::Range(0, 4096));  // KESTAL_THREADS is read only by an estimation (estimation_threads)
  app.add_flag("-q,--quiet", opt.quiet, "no progress lines on standard error");
  app.add_option("--converge", opt.converge,
                 "stop after the first pass, from the second on, whose log-likelihood after the "
                 "legislators changed by at most T relative to the previous pass's and whose positions "
                 "correlate with the previous pass's at 1 - T or more (in two dimensions, both); the "
                 "control file's passes stay the maximum. Recommended: 0.001. Without it every pass runs "
                 "and the end of the run is judged at 0.001")
      ->check(CLI::Range(1e-12, 0.5));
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
  add_run_options(app, run_opt);

  std::string run_dir;
  CLI::App* run =
      app.add_subcommand("run", "Estimate in DIR (default: the current directory) from its KESTALSTART.DAT");
  run->add_option("DIR", run_dir, "directory of the control file and the input files");
  add_run_options(*run, run_opt);

  add_plot_command(app);       // plot: runs in its own callback
  add_import_commands(app);    // import and start: they run in their own callbacks
  add_summary_commands(app);   // summary and compare, likewise
  add_report_command(app);     // report, likewise
  add_bootstrap_command(app);  // bootstrap, likewise
  add_probabilities_command(app);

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
