// The `plot` subcommand of the kestal command line.
#pragma once

#include <CLI/CLI.hpp>

namespace kestal {

// Registers `plot` on `app` with its options and a callback that draws the
// figures. Bad input or options print "kestal: MESSAGE" on standard error
// and throw CLI::RuntimeError(2).
void add_plot_command(CLI::App& app);

// Registers `palette`: the parties' colours of the figures and the report
// (parties/parties.hpp), for the codes given with --party or those of
// DIR/legislators.csv, as CSV or JSON on standard output.
void add_palette_command(CLI::App& app);

}  // namespace kestal
