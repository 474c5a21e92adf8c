// `kestal schema [--json]`: the results schema, the columns of every result
// file (for the R and Python packages and the tests).
#pragma once

#include <CLI/CLI.hpp>

namespace kestal {

void add_schema_command(CLI::App& app);

}  // namespace kestal
