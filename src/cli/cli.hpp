// The command line: `kestal [run] [DIR]`, `kestal COMMAND ...` (the table of
// cli.cpp, see cli/command.hpp), --help, --version, --version --json.
// Parsed completely before anything is read or written: an unknown option or
// a stray argument ends the program with the usage on standard error and exit
// status 2, and no file is touched.
#pragma once

#include <string>

#include "records/environment.hpp"

namespace CLI {
class App;
}

namespace kestal {

// Parses the arguments and runs the chosen command; returns the exit status
// (0 success, 1 estimation stop, 2 bad input or usage).
// `env`: what main read from the environment.
int cli_main(int argc, char** argv, const Environment& env);

// "kestal 0.1" and, when the build knows it, " (commit abc1234)".
std::string version_text();

// `kestal --version --json`: the version and the contract the wrappers read
// instead of --help: program, version, commit, the options of `kestal` alone,
// every subcommand with its arguments and options (from the command table),
// and the features (converge, accelerate's methods, the interval kinds,
// probabilities, run.json's stop message).
std::string version_json(const CLI::App& app);

}  // namespace kestal
