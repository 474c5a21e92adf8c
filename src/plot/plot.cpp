// The plot command.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "plot/plot.hpp"
#include "records/records.hpp"

namespace kestal {

int plot_command(const PlotOptions& opt) {
  // Everything is read and checked before the first figure is written.
  const CsvTable leg = read_csv(opt.dir / "legislators.csv");
  const CsvTable rc = read_csv(opt.dir / "rollcalls.csv");
  const CsvTable fit = read_csv(opt.dir / "fit.csv");
  std::vector<PathSeries> paths = path_series(leg, opt.ids);
  // The bootstrap's intervals where a bootstrap was merged, else the
  // standard errors.
  std::string band = "\u00b11.96 standard error";
  std::error_code exists_ec;
  if (std::filesystem::exists(opt.dir / "bootstrap.csv", exists_ec)) {
    const int n = bootstrap_bands(paths, read_csv(opt.dir / "bootstrap.csv"));
    band = "bootstrap 95% (" + std::to_string(n) + " reps)";
  }
  const bool two_dims = [&] {
    const std::size_t c = leg.column("dim2");
    return !leg.rows.empty() && leg.text(0, c) != "NA";
  }();
  if (!two_dims && opt.congress != 0)
    fail(leg.file + ": the results have one dimension; the congress map (--congress) needs two");
  CongressMap map;
  if (two_dims) map = congress_map(leg, rc, fit, opt.congress);
  const std::vector<FitPoint> fits = fit_series(fit);

  std::error_code ec;
  std::filesystem::create_directories(opt.out, ec);
  if (ec) fail("cannot create the figure directory " + opt.out.string() + ": " + ec.message());
  std::vector<std::filesystem::path> written;
  const auto add = [&](const std::vector<std::filesystem::path>& f) {
    written.insert(written.end(), f.begin(), f.end());
  };
  add(draw_paths(paths, opt.out / "paths", band));
  if (two_dims) {
    add(draw_map(map, opt.out / ("congress-" + std::to_string(map.congress))));
  } else if (!opt.quiet) {
    std::fprintf(stderr, "kestal: one-dimensional results: no congress map\n");
  }
  add(draw_fit(fits, opt.out / "fit"));
  if (!opt.quiet)
    for (const auto& p : written) std::printf("%s\n", p.string().c_str());
  return 0;
}

}  // namespace kestal
