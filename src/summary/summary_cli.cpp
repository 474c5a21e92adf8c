// The `summary` and `compare` subcommands.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "cli/command.hpp"
#include "records/records.hpp"
#include "summary/summary.hpp"

namespace kestal {

namespace {

struct SummaryArgs {
  std::string dir = ".";
  bool csv = false;
};

struct CompareArgs {
  std::string a, b;
};

// Prints the text of a command: status 0, or 2 when standard output cannot
// take it.
int print_text(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 2;
}

}  // namespace

CommandRun add_summary_command(CLI::App& app) {
  auto sa = std::make_shared<SummaryArgs>();
  CLI::App* summary = app.add_subcommand(
      "summary",
      "The fit per pass and the convergence verdict, party medians and spread per congress (with "
      "bootstrap_parties.csv: the distance of the two largest parties' medians and its change, with their "
      "intervals), the most extreme members and the warnings that matter, from the results in DIR");
  summary->add_option("DIR", sa->dir, "directory of the results (default: the current directory)");
  summary->add_flag("--csv", sa->csv,
                    "print the per-congress table as CSV (congress, party, party_name, members, median and "
                    "standard deviation of each dimension)");
  return [sa](const Invocation&) {
    const std::filesystem::path dir =
        sa->dir == "." ? std::filesystem::path() : std::filesystem::path(sa->dir);
    return print_text(sa->csv ? summary_csv(dir) : summary_text(dir));
  };
}

CommandRun add_compare_command(CLI::App& app) {
  auto ca = std::make_shared<CompareArgs>();
  CLI::App* compare = app.add_subcommand(
      "compare",
      "Compare two runs: the fit of each, the correlation of their positions over the rows matched by "
      "congress and id, and a warning when few rows match or the inputs differ");
  compare->add_option("DIR_A", ca->a, "the first run's directory")->required();
  compare->add_option("DIR_B", ca->b, "the second run's directory")->required();
  return [ca](const Invocation&) { return print_text(compare_text(ca->a, ca->b)); };
}

}  // namespace kestal
