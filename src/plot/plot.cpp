// The plot command.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>

#include "control/result_paths.hpp"
#include "parties/parties.hpp"
#include "plot/plot.hpp"
#include "records/interrupt.hpp"
#include "records/records.hpp"
#include "webreport/webreport.hpp"

namespace kestal {

namespace {

// The CSV file `name` of dir when it exists.
std::optional<CsvTable> read_if_present(const std::filesystem::path& dir, const char* name) {
  // With an error code, exists returns false instead of throwing, so a path that cannot be
  // examined counts as absent. A file that is present goes to read_csv like the required ones.
  std::error_code ec;
  if (!std::filesystem::exists(dir / name, ec)) return std::nullopt;
  return read_csv(dir / name);
}

}  // namespace

int plot_command(const PlotOptions& opt) {
  // SIGINT or SIGTERM stops the plot between two figures (exit 130 or 143):
  // the figures drawn so far are removed, the earlier ones left as they were.
  const InterruptHandling interrupts;
  // Everything is read and checked before the first figure is drawn.
  for (const std::string& f : opt.formats)
    if (f != "svg" && f != "png" && f != "pdf") fail("--format " + f + ": not svg, png or pdf");
  if (opt.formats.empty()) fail("--format: no format given");
  const CutLines cuts = parse_cutlines(opt.cutlines);
  if (opt.dim != 1 && opt.dim != 2) fail("--dim " + std::to_string(opt.dim) + ": not 1 or 2");
  const CsvTable leg = read_csv(opt.dir / "legislators.csv");
  const CsvTable rc = read_csv(opt.dir / "rollcalls.csv");
  const CsvTable fit = read_csv(opt.dir / "fit.csv");
  const std::optional<CsvTable> members = read_if_present(opt.dir, "members.csv");
  const std::optional<CsvTable> boot = read_if_present(opt.dir, "bootstrap.csv");
  Results res = read_results(leg, members ? &*members : nullptr, boot ? &*boot : nullptr);
  res.chamber = chamber_of_run(opt.dir);
  // Rows of more than one chamber: every title names them all ("House and
  // Senate: ...").
  if (res.chambers.size() > 1) {
    res.chamber.clear();
    for (std::size_t k = 0; k < res.chambers.size(); ++k)
      res.chamber.append(k == 0 ? "" : k + 1 == res.chambers.size() ? " and " : ", ").append(res.chambers[k]);
  }
  if (const std::optional<CsvTable> paths = read_if_present(opt.dir, "paths.csv")) {
    const std::size_t cd = paths->column("degree");
    for (std::size_t r = 0; r < paths->rows.size(); ++r)
      res.degree = std::max(res.degree, paths->whole(r, cd));
  }
  const std::optional<BootstrapParties> boot_parties = read_bootstrap_parties_in(opt.dir);
  if (rc.rows.empty()) fail(rc.file + ": no rows (the run has not finished a pass)");

  std::vector<int> ids = opt.ids;
  for (int id : ids_of_names(res, opt.names, 0, "--name"))
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  const std::vector<PathSeries> paths = path_series(res, ids, opt.dim);

  std::vector<int> congresses;  // as given, each once
  for (int c : opt.congresses)
    if (std::find(congresses.begin(), congresses.end(), c) == congresses.end()) congresses.push_back(c);
  if (congresses.empty()) congresses.push_back(res.congresses.back());
  for (int c : congresses)
    if (!std::binary_search(res.congresses.begin(), res.congresses.end(), c))
      fail(leg.file + ": congress " + std::to_string(c) + " is not in the results (" +
           std::to_string(res.congresses.front()) + "-" + std::to_string(res.congresses.back()) +
           ") (--congress)");
  // A member to label must be in one of the congresses drawn.
  for (const std::string& l : opt.labels) {
    const bool somewhere = std::any_of(congresses.begin(), congresses.end(), [&](int c) {
      return !ids_of_names(res, {l}, c, "--label", true).empty();
    });
    if (somewhere) continue;
    if (congresses.size() == 1) ids_of_names(res, {l}, congresses[0], "--label");  // says why
    std::string list;
    for (int c : congresses) list.append(list.empty() ? "" : ", ").append(std::to_string(c));
    std::string why = "--label " + l;
    why.append(": no member in congresses ").append(list).append(" has that name");
    fail(why);
  }
  // The dot plots and maps of one chamber (--chamber), else of all.
  std::optional<Results> one_chamber;
  if (!opt.chamber.empty()) one_chamber = of_chamber(res, opt.chamber);
  const Results& per_row = one_chamber ? *one_chamber : res;
  for (int c : congresses)
    if (!std::binary_search(per_row.congresses.begin(), per_row.congresses.end(), c))
      fail(leg.file + ": congress " + std::to_string(c) + " has no member of the " + opt.chamber +
           " (--congress, --chamber)");
  std::vector<Figure> figures;
  figures.push_back(paths_figure(paths, res, opt.dim));
  for (int c : congresses) figures.push_back(dots_figure(dot_plot(per_row, c, opt.labels), per_row));
  if (res.chambers.size() > 1)
    figures.push_back(parties_figure(chamber_trends(res), res));
  else
    figures.push_back(parties_figure(party_trends(res, boot_parties ? &*boot_parties : nullptr), res));
  if (res.dims == 2) {
    for (int c : congresses)
      figures.push_back(map_figure(congress_map(per_row, rc, fit, c, cuts, opt.labels), per_row));
  } else if (!opt.quiet) {
    std::fprintf(stderr, "kestal: one-dimensional results: no congress map\n");
  }
  figures.push_back(fit_figure(fit_series(fit), res.chamber));
  // The files are of one run (passes, dimensions, congresses, run.json and
  // bootstrap.csv), as the report checks them.
  (void)webreport::read_run_files(opt.dir);

  // No figure replaces a file of the run (a control file may name its result
  // files anything, fit.svg too).
  check_not_run_file("--out", opt.out.string(), opt.dir, "give another --out");
  for (const Figure& f : figures)
    for (const std::string& format : opt.formats)
      check_not_run_file("--out", (opt.out / (f.stem + "." + format)).string(), opt.dir,
                         "give another --out");
  std::error_code ec;
  std::filesystem::create_directories(opt.out, ec);
  if (ec) fail("cannot create the figure directory " + opt.out.string() + ": " + ec.message());
  FigureWriter writer(opt.out, opt.formats);
  for (const Figure& f : figures) {
    stop_if_interrupted();
    writer.add(f);
  }
  test_pause("plot-drawn");
  stop_if_interrupted();
  const std::vector<std::filesystem::path> written = writer.commit();
  if (!opt.quiet)
    for (const auto& p : written) std::printf("%s\n", p.string().c_str());
  return 0;
}

}  // namespace kestal
