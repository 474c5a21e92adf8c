// The `plot` and `palette` subcommands.
#include <cmath>
#include <cstdio>
#include <memory>

#include "cli/command.hpp"
#include "parties/parties.hpp"
#include "plot/plot.hpp"
#include "records/records.hpp"
#include "results/table.hpp"

namespace kestal {

CommandRun add_plot_command(CLI::App& app) {
  struct State {
    PlotOptions opt;
    std::string dir = ".", out;
  };
  const auto st = std::make_shared<State>();
  CLI::App* plot = app.add_subcommand("plot", "Draw SVG, PNG and PDF figures from the CSV results in DIR");
  plot->add_option("DIR", st->dir, "directory of the CSV results (default: the current directory)");
  plot->add_option("--out", st->out, "directory of the figures (default: DIR/plots)");
  plot->add_option("--id", st->opt.ids, "members whose time paths are drawn, by id")->delimiter(',');
  plot->add_option("--name", st->opt.names,
                   "members whose time paths are drawn, by name or family name (default: the 12 "
                   "longest-serving, taken in turn from the two largest parties)")
      ->delimiter(',');
  plot->add_option("--dim", st->opt.dim, "dimension of the time paths (default 1)");
  plot->add_option("--congress", st->opt.congresses,
                   "congresses of the dot plots and maps (default: the last one in the results)")
      ->delimiter(',');
  plot->add_option("--chamber", st->opt.chamber,
                   "the chamber of the dot plots and maps in a run of more than one (House or Senate; "
                   "default: both, the Senate's members as squares)")
      ->check(CLI::IsMember({"House", "Senate"}));
  plot->add_option("--label", st->opt.labels,
                   "members named on the maps (and on a dot plot too large to name everyone)")
      ->delimiter(',');
  plot->add_option("--cutlines", st->opt.cutlines,
                   "cutting lines of the maps: all, none or at most N, evenly spaced (default 40)");
  plot->add_option("--format", st->opt.formats, "formats of the figures: svg, png, pdf (default: all three)")
      ->delimiter(',');
  plot->add_flag("-q,--quiet", st->opt.quiet, "do not list the files written");
  return [st](const Invocation&) {
    st->opt.dir = st->dir;
    st->opt.out = st->out.empty() ? st->opt.dir / "plots" : std::filesystem::path(st->out);
    return plot_command(st->opt);
  };
}

CommandRun add_palette_command(CLI::App& app) {
  struct State {
    std::string dir = ".";
    std::vector<int> parties;
    bool json = false;
  };
  const auto st = std::make_shared<State>();
  CLI::App* cmd = app.add_subcommand(
      "palette", "Print the parties' colours of the figures and the report (for the wrappers)");
  cmd->add_option("DIR", st->dir, "directory of the results whose parties are coloured (default: .)");
  cmd->add_option("--party", st->parties, "party codes to colour instead of those of DIR/legislators.csv")
      ->delimiter(',');
  cmd->add_flag("--json", st->json, "a JSON array instead of CSV");
  return [st](const Invocation&) {
    std::vector<int> codes = st->parties;
    if (codes.empty()) {
      const results::ResultTable leg =
          results::ResultTable::read(std::filesystem::path(st->dir) / "legislators.csv", "legislators.csv");
      const results::Col cp = leg.column("party");
      for (std::size_t r = 0; r < leg.size(); ++r) codes.push_back(leg.integer(r, cp));
    }
    std::fputs(palette_text(codes, st->json).c_str(), stdout);
    return 0;
  };
}

}  // namespace kestal
