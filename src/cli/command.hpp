// The one command path. Every subcommand is one line of the table in
// cli/cli.cpp: a function that registers the subcommand on the program's
// CLI11 app (its name, description and options) and returns its run(), which
// the command line calls once the whole line is parsed. run() returns the
// exit status, or throws Stop: run_command() catches it, prints it and maps
// it to the exit status, the same way for every subcommand. Nothing is run
// from inside the parse (no CLI11 callbacks), so nothing can fall through.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

#include "records/environment.hpp"

namespace kestal {

// What the program was started with: the arguments, the program first (a
// run records them in run.json), and the environment as main read it (the
// commands that run an estimation take KESTAL_THREADS from it).
struct Invocation {
  std::vector<std::string> args;
  Environment env;
};

// What a subcommand does once the line is parsed: its exit status.
using CommandRun = std::function<int(const Invocation&)>;

// Registers one subcommand named by the table on `app`; returns its run().
using AddCommand = CommandRun (*)(CLI::App& app);

// Calls `run`: its status, or that of the Stop it throws, which is printed
// here (a console stop on the console and standard error, every other one
// as "kestal: MESSAGE" on standard error; see finish_stopped).
int run_command(const CommandRun& run, const Invocation& line);

// The subcommands, each registered by its own file (the table in cli.cpp
// lists them in the order --help shows them).
CommandRun add_run_command(CLI::App& app);            // cli/run_cli.cpp (and the options of `kestal` alone)
CommandRun add_plot_command(CLI::App& app);           // plot/plot_cli.cpp
CommandRun add_palette_command(CLI::App& app);        // plot/plot_cli.cpp
CommandRun add_import_command(CLI::App& app);         // import/import_cli.cpp
CommandRun add_start_command(CLI::App& app);          // import/import_cli.cpp
CommandRun add_summary_command(CLI::App& app);        // summary/summary_cli.cpp
CommandRun add_compare_command(CLI::App& app);        // summary/summary_cli.cpp
CommandRun add_report_command(CLI::App& app);         // webreport/report_cli.cpp
CommandRun add_bootstrap_command(CLI::App& app);      // bootstrap/bootstrap_cli.cpp
CommandRun add_probabilities_command(CLI::App& app);  // probabilities/probabilities_cli.cpp
CommandRun add_schema_command(CLI::App& app);         // cli/schema_command.cpp

}  // namespace kestal
