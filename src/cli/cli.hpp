// The command line: `kestal [run] [DIR]`, `kestal plot [DIR]`, --help,
// --version. Parsed completely before anything is read or written: an unknown
// option or a stray argument ends the program with the usage on standard
// error and exit status 2, and no file is touched.
#pragma once

#include <optional>
#include <string>

#include "driver/driver.hpp"

namespace kestal {

// The methods of `--accelerate` without a value.
inline constexpr const char* kDefaultAcceleration = "scale,weights";

// The run options given as text: --converge [T], --accelerate [METHODS].
struct RunTexts {
  std::string converge, accelerate;
};

// Checks and sets opt.converge, opt.accelerate and opt.refine_weights from
// the texts of the options given; the message of the first that is wrong.
std::optional<std::string> parse_run_texts(const RunTexts& texts, bool converge_given, bool accelerate_given,
                                           RunOptions& opt);

// A tolerance as the messages print it ("%g").
std::string tolerance_text(double t);

// Parses the arguments and runs the chosen command; returns the exit status
// (0 success, 1 estimation stop, 2 bad input or usage).
int cli_main(int argc, char** argv);

// "kestal 0.1" and, when the build knows it, " (commit abc1234)".
std::string version_text();

}  // namespace kestal
