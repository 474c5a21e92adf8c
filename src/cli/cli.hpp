// The command line: `kestal [run] [DIR]`, `kestal plot [DIR]`, --help,
// --version. Parsed completely before anything is read or written: an unknown
// option or a stray argument ends the program with the usage on standard
// error and exit status 2, and no file is touched.
#pragma once

#include <optional>
#include <string>

#include "driver/driver.hpp"
#include "driver/run_texts.hpp"
#include "records/environment.hpp"

namespace kestal {

// Parses the arguments and runs the chosen command; returns the exit status
// (0 success, 1 estimation stop, 2 bad input or usage).
// `env`: what main read from the environment.
int cli_main(int argc, char** argv, const Environment& env);

// "kestal 0.1" and, when the build knows it, " (commit abc1234)".
std::string version_text();

}  // namespace kestal
