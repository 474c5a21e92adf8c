#include "plot/plot_cli.hpp"

#include <memory>

#include "plot/plot.hpp"
#include "records/records.hpp"

namespace kestal {

void add_plot_command(CLI::App& app) {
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
  plot->add_option("--label", st->opt.labels,
                   "members named on the maps (and on a dot plot too large to name everyone)")
      ->delimiter(',');
  plot->add_option("--cutlines", st->opt.cutlines,
                   "cutting lines of the maps: all, none or at most N, evenly spaced (default 40)");
  plot->add_option("--format", st->opt.formats, "formats of the figures: svg, png, pdf (default: all three)")
      ->delimiter(',');
  plot->add_flag("-q,--quiet", st->opt.quiet, "do not list the files written");
  plot->callback([st] {
    st->opt.dir = st->dir;
    st->opt.out = st->out.empty() ? st->opt.dir / "plots" : std::filesystem::path(st->out);
    int status = 0;
    try {
      status = plot_command(st->opt);
    } catch (const Stop& s) {
      Files none;  // the plot command writes its figures itself
      status = finish_stopped(s, none);
    }
    if (status != 0) throw CLI::RuntimeError(status);
  });
}

}  // namespace kestal
