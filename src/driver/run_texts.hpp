// The estimation's options as text (--converge [T], --accelerate [METHODS]):
// parsed the same way wherever a command takes them (`kestal run`, `kestal
// bootstrap`).
#pragma once

#include <array>
#include <optional>
#include <string>

#include "driver/driver.hpp"

namespace kestal {

// The methods of `--accelerate` without a value.
inline constexpr const char* kDefaultAcceleration = "scale,weights";

// Every method `--accelerate` takes (parse_run_texts), for the program's
// feature contract (`kestal --version --json`).
inline constexpr std::array<const char*, 4> kAccelerationMethods{"scale", "squarem", "weights", "slopes"};

// The run options given as text: --converge [T], --accelerate [METHODS].
struct RunTexts {
  std::string converge, accelerate;
};

// Checks and sets opt.converge, opt.accelerate and opt.refine_weights from
// the texts of the options given; the message of the first that is wrong.
std::optional<std::string> parse_run_texts(const RunTexts& texts, bool converge_given, bool accelerate_given,
                                           RunOptions& opt);

// The methods of opt's acceleration as run.json records them ("scale,weights";
// empty: none).
std::string acceleration_text(const RunOptions& opt);

// A tolerance as the messages print it ("%g").
std::string tolerance_text(double t);

}  // namespace kestal
