// The `report` subcommand of the kestal command line.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "cli/command.hpp"
#include "records/records.hpp"
#include "webreport/webreport.hpp"

namespace kestal {

CommandRun add_report_command(CLI::App& app) {
  auto opt = std::make_shared<webreport::ReportOptions>();
  auto dir = std::make_shared<std::string>(".");
  auto out = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(
      "report", "Write DIR/report.html: one self-contained page to explore the results in a browser");
  cmd->add_option("DIR", *dir, "directory of the results (default: the current directory)");
  cmd->add_option("--out", *out, "the page (default: DIR/report.html)");
  cmd->add_flag("-q,--quiet", opt->quiet, "do not print the file written");
  return [opt, dir, out](const Invocation&) {
    opt->dir = *dir;
    opt->out = *out;
    return webreport::report_command(*opt);
  };
}

}  // namespace kestal
