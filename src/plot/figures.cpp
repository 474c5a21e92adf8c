// The layout and drawing of each figure. Everything that takes room (labels,
// ticks, legends) is placed before the drawing, with text measured the way
// every surface draws it, so that the boxes a figure reports are the ones
// drawn.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "plot/draw_util.hpp"
#include "plot/plot.hpp"
#include "records/records.hpp"

namespace kestal {

using draw::Frame;
using draw::LegendEntry;
using draw::set;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<int> parties_of(const std::vector<int>& codes) {
  std::vector<int> out = codes;
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

double label_height() {
  const Box b = draw::text_box("Mg", style::kLabelSize, 0, 0);
  return b.y1 - b.y0;
}

void fill_point(cairo_t* cr, double x, double y, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
  cairo_fill(cr);
}

// A member of the Senate in a figure of both chambers: a square of the
// circle's area.
void square_path(cairo_t* cr, double x, double y, double radius) {
  const double h = radius * 0.886;  // sqrt(pi) / 2
  cairo_new_sub_path(cr);
  cairo_rectangle(cr, x - h, y - h, 2 * h, 2 * h);
}

// The legend's note of a figure of both chambers.
void chamber_marks_entry(const Results& r, std::vector<LegendEntry>& entries) {
  if (r.chambers.size() > 1)
    entries.push_back(
        {style::kBlack, "circles: House, squares: Senate (a member of both: a circle)", LegendEntry::kNote});
}

std::vector<std::string> texts_of(const draw::Legend& l) {
  std::vector<std::string> out;
  out.reserve(l.entries.size());
  for (const LegendEntry& e : l.entries) out.push_back(e.label);
  return out;
}

std::vector<Box> boxes_of(const std::vector<draw::Tick>& ticks) {
  std::vector<Box> out;
  out.reserve(ticks.size());
  for (const draw::Tick& t : ticks) out.push_back(t.box);
  return out;
}

}  // namespace

std::string with_chamber(const std::string& chamber, const std::string& text) {
  if (chamber.empty() || text.empty()) return text;
  std::string t = text;
  if (t[0] >= 'A' && t[0] <= 'Z') t[0] = static_cast<char>(t[0] - 'A' + 'a');
  // "Senate, congress 108: members ...", "Senate: party medians ...".
  return chamber + (t.rfind("congress ", 0) == 0 ? ", " : ": ") + t;
}

// ---- Time paths ----

std::string no_bands_note(const Results& r) {
  if (r.bootstrap) return "no bands: bootstrap.csv has no intervals for these members";
  if (r.degree >= 2)
    return "no bands: paths of degree " + std::to_string(r.degree) +
           " have no standard errors (kestal bootstrap gives intervals)";
  return "no bands: these rows have no standard errors and there is no bootstrap.csv";
}

Figure paths_figure(const std::vector<PathSeries>& series, const Results& r, int dim) {
  Figure fig;
  fig.stem = "paths";
  fig.width = style::kPathsWidth;
  double x0 = kInf, x1 = -kInf, y0 = kInf, y1 = -kInf;
  std::vector<int> codes;
  bool bands = false;
  int last_congress = 0;
  for (const PathSeries& s : series) {
    codes.push_back(s.party);
    for (const PathPoint& p : s.points) {
      x0 = std::min(x0, static_cast<double>(p.congress));
      x1 = std::max(x1, static_cast<double>(p.congress));
      last_congress = std::max(last_congress, p.congress);
      for (double v : {p.lo, p.hi, p.x})
        if (std::isfinite(v)) y0 = std::min(y0, v), y1 = std::max(y1, v);
      bands = bands || std::isfinite(p.lo);
    }
  }
  if (x0 > x1) x0 = x1 = 0;
  if (y0 > y1) y0 = y1 = 0;
  draw::pad(y0, y1);
  x0 -= 0.5;
  x1 += 0.5;

  std::vector<LegendEntry> entries = draw::party_entries(r, parties_of(codes));
  if (bands)
    entries.push_back({style::kGrey, r.interval_name(), LegendEntry::kBand, style::kBandAlpha * 2.5});
  else if (!series.empty())
    entries.push_back({style::kBlack, no_bands_note(r), LegendEntry::kNote});
  const draw::Legend legend = draw::lay_out_legend(entries, style::kMarginLeft, style::kMarginTop - 8,
                                                   fig.width - style::kMarginLeft);

  // The labels take a column at the right inside the frame.
  double widest = 0;
  for (const PathSeries& s : series) widest = std::max(widest, draw::text_width(s.name, style::kLabelSize));
  Frame f;
  f.x0 = x0, f.x1 = x1, f.y0 = y0, f.y1 = y1;
  f.left = style::kMarginLeft;
  f.top = style::kMarginTop + legend.height;
  f.w = fig.width - f.left - style::kMarginRight;
  f.dw = f.w - widest - 14;
  f.h = style::kPathsFrameHeight;
  fig.height = f.top + f.h + style::kMarginBottom;
  fig.frame = f.box();
  const std::vector<double> xt = draw::whole_ticks(x0, x1), yt = nice_ticks(y0, y1);
  const std::vector<draw::Tick> ticks = draw::tick_labels(f, xt, yt);
  fig.ticks = boxes_of(ticks);

  // Each label at the height of its member's last point, spread apart.
  const double lh = label_height();
  std::vector<double> want;
  std::vector<const PathSeries*> labelled;
  for (const PathSeries& s : series) {
    if (s.points.empty()) continue;
    const double v = s.points.back().x;
    want.push_back(std::isfinite(v) ? f.py(v) : f.top + f.h / 2);
    labelled.push_back(&s);
  }
  const std::vector<double> at = spread_labels(want, lh + 1, f.top + 2, f.top + f.h - 2);
  std::vector<Box> boxes;
  for (std::size_t k = 0; k < labelled.size(); ++k) {
    boxes.push_back(draw::text_box(labelled[k]->name, style::kLabelSize, f.left + f.dw + 8, at[k]));
  }
  fig.labels = boxes;

  fig.title = with_chamber(r.chamber, "Time paths, dimension " + std::to_string(dim));
  fig.legend = texts_of(legend);
  const double width = fig.width;
  const std::string title = fig.title;
  fig.paint = [=, &r](cairo_t* cr) {
    draw::draw_title(cr, width, title);
    draw::draw_legend(cr, legend);
    draw::draw_axes(cr, f, xt, yt, ticks, "congress", "dimension " + std::to_string(dim));
    cairo_save(cr);
    cairo_rectangle(cr, f.left, f.top, f.w, f.h);
    cairo_clip(cr);
    for (const PathSeries& s : series) {
      const style::Rgb c = draw::party_colour(r, s.party);
      // The bands where the intervals are known: filled lightly and outlined,
      // so that overlapping bands stay apart; a single congress as a bar.
      std::vector<const PathPoint*> run;
      const auto flush = [&] {
        if (run.size() == 1) {
          const double x = f.px(run[0]->congress);
          set(cr, c, style::kBandEdgeAlpha);
          cairo_set_line_width(cr, style::kBandEdgeWidth * 1.5);
          cairo_move_to(cr, x, f.py(run[0]->lo));
          cairo_line_to(cr, x, f.py(run[0]->hi));
          for (double v : {run[0]->lo, run[0]->hi}) {
            cairo_move_to(cr, x - 3, f.py(v));
            cairo_line_to(cr, x + 3, f.py(v));
          }
          cairo_stroke(cr);
        } else if (run.size() > 1) {
          for (std::size_t k = 0; k < run.size(); ++k)
            cairo_line_to(cr, f.px(run[k]->congress), f.py(run[k]->lo));
          for (std::size_t k = run.size(); k-- > 0;)
            cairo_line_to(cr, f.px(run[k]->congress), f.py(run[k]->hi));
          cairo_close_path(cr);
          set(cr, c, style::kBandAlpha);
          cairo_fill(cr);
          set(cr, c, style::kBandEdgeAlpha);
          cairo_set_line_width(cr, style::kBandEdgeWidth);
          for (double PathPoint::*edge : {&PathPoint::lo, &PathPoint::hi}) {
            for (std::size_t k = 0; k < run.size(); ++k)
              cairo_line_to(cr, f.px(run[k]->congress), f.py(run[k]->*edge));
            cairo_new_sub_path(cr);
          }
          cairo_stroke(cr);
        }
        run.clear();
      };
      for (const PathPoint& p : s.points) {
        if (std::isfinite(p.lo) && std::isfinite(p.hi)) {
          if (!run.empty() && run.back()->congress + 1 != p.congress) flush();
          run.push_back(&p);
        } else {
          flush();
        }
      }
      flush();
      set(cr, c);
      cairo_set_line_width(cr, style::kLineWidth);
      bool open = false;
      for (std::size_t k = 0; k < s.points.size(); ++k) {
        const PathPoint& p = s.points[k];
        if (!std::isfinite(p.x)) {
          open = false;
          continue;
        }
        if (open)
          cairo_line_to(cr, f.px(p.congress), f.py(p.x));
        else
          cairo_move_to(cr, f.px(p.congress), f.py(p.x));
        open = true;
      }
      cairo_stroke(cr);
      for (const PathPoint& p : s.points)
        if (std::isfinite(p.x)) fill_point(cr, f.px(p.congress), f.py(p.x), style::kPointRadius);
    }
    // The labels, joined to their members' last points when moved or when
    // the path ends early.
    for (std::size_t k = 0; k < labelled.size(); ++k) {
      const PathSeries& s = *labelled[k];
      const style::Rgb c = draw::party_colour(r, s.party);
      const PathPoint& p = s.points.back();
      const Box& b = boxes[k];
      const double yb = (b.y0 + b.y1) / 2;
      if (std::isfinite(p.x) && (std::fabs(yb - f.py(p.x)) > 1 || p.congress != last_congress)) {
        set(cr, c, 0.6);
        cairo_set_line_width(cr, 0.5);
        cairo_move_to(cr, f.px(p.congress) + style::kPointRadius + 1, f.py(p.x));
        cairo_line_to(cr, b.x0 - 2, yb);
        cairo_stroke(cr);
      }
      set(cr, c);
      draw::draw_text(cr, b, s.name, style::kLabelSize);
    }
    cairo_restore(cr);
  };
  return fig;
}

// ---- Dot plot of a congress ----

Figure dots_figure(const DotPlot& d, const Results& r) {
  Figure fig;
  fig.stem = "dots-" + std::to_string(d.congress);
  const std::size_t n = d.rows.size();
  bool all_named = true;
  double widest = 0;
  std::vector<int> codes;
  double x0 = kInf, x1 = -kInf;
  bool intervals = false;
  for (const DotRow& row : d.rows) {
    all_named = all_named && row.named;
    if (row.named) widest = std::max(widest, draw::text_width(row.label, style::kLabelSize));
    codes.push_back(row.party);
    for (double v : {row.lo, row.hi, row.x})
      if (std::isfinite(v)) x0 = std::min(x0, v), x1 = std::max(x1, v);
    intervals = intervals || std::isfinite(row.lo);
  }
  if (x0 > x1) x0 = x1 = 0;
  draw::pad(x0, x1);
  // Every member named: rows a label high, in two columns beyond 55
  // members (a page holds two columns of 50 senators); else one column of
  // thin rows, the named ones labelled at the left with leader lines.
  const double lh = label_height();
  const std::size_t columns = all_named && n > 55 ? 2 : 1;
  const std::size_t per_column = (n + columns - 1) / columns;
  const double row_h = all_named ? lh + 1.2 : std::max(1.2, style::kDotsPanelHeight / static_cast<double>(n));
  const double dot_w = all_named ? style::kDotsWidth : style::kDotsWideWidth, gap = 28;
  const double label_w = widest + 10 + (all_named ? 0 : 14);
  const double panel_w = label_w + dot_w;
  fig.width = style::kMarginLeft / 2 + static_cast<double>(columns) * panel_w +
              static_cast<double>(columns - 1) * gap + style::kMarginRight;
  fig.width = std::max(fig.width, style::kDotsMinWidth);

  std::vector<LegendEntry> entries = draw::party_entries(r, parties_of(codes));
  if (intervals) entries.push_back({style::kGrey, r.interval_name(), LegendEntry::kInterval});
  chamber_marks_entry(r, entries);
  const draw::Legend legend = draw::lay_out_legend(entries, style::kMarginLeft / 2, style::kMarginTop - 8,
                                                   fig.width - style::kMarginLeft / 2 - style::kMarginRight);
  const double top = style::kMarginTop + legend.height + 2;
  const double panel_h = static_cast<double>(per_column) * row_h;
  fig.height = top + panel_h + style::kMarginBottom;

  std::vector<Frame> frames;
  std::vector<std::vector<double>> xts;
  std::vector<std::vector<draw::Tick>> ticks;
  for (std::size_t c = 0; c < columns; ++c) {
    Frame f;
    f.x0 = x0, f.x1 = x1, f.y0 = 0, f.y1 = static_cast<double>(per_column);
    f.left = style::kMarginLeft / 2 + static_cast<double>(c) * (panel_w + gap) + label_w;
    f.top = top;
    f.w = f.dw = dot_w;
    f.h = panel_h;
    frames.push_back(f);
    xts.push_back(nice_ticks(x0, x1, 4));
    ticks.push_back(draw::tick_labels(f, xts.back(), {}));
    const std::vector<Box> b = boxes_of(ticks.back());
    fig.ticks.insert(fig.ticks.end(), b.begin(), b.end());
  }
  fig.frame = frames[0].box();
  // Row k of a column at the middle of its slot, from the top.
  const auto row_y = [frames, per_column, row_h](std::size_t k) {
    const Frame& f = frames[k / per_column];
    return f.top + (static_cast<double>(k % per_column) + 0.5) * row_h;
  };
  std::vector<std::size_t> named;
  std::vector<double> want;
  for (std::size_t k = 0; k < n; ++k)
    if (d.rows[k].named) named.push_back(k), want.push_back(row_y(k));
  std::vector<double> at = want;
  if (!all_named) at = spread_labels(want, lh + 0.6, top - 4, top + panel_h + 4);
  std::vector<Box> boxes;
  for (std::size_t i = 0; i < named.size(); ++i) {
    const Frame& f = frames[named[i] / per_column];
    boxes.push_back(
        draw::text_box(d.rows[named[i]].label, style::kLabelSize, f.left - (all_named ? 4 : 18), at[i], 1));
  }
  fig.labels = boxes;
  // Each label is joined to its member's point (the interval's left end
  // when the point is unknown).
  const double radius =
      all_named ? style::kPointRadius : std::min(style::kPointRadius, std::max(1.0, row_h * 0.7));
  for (std::size_t i = 0; i < named.size(); ++i) {
    const DotRow& row = d.rows[named[i]];
    const Frame& f = frames[named[i] / per_column];
    const double v = std::isfinite(row.x) ? row.x : row.lo;
    fig.anchors.push_back({std::isfinite(v) ? f.px(v) : f.left, row_y(named[i])});
  }

  const std::string title =
      with_chamber(r.chamber, "Congress " + std::to_string(d.congress) + ": members by dimension 1");
  fig.title = title;
  fig.legend = texts_of(legend);
  const double width = fig.width;
  const std::vector<std::array<double, 2>> anchors = fig.anchors;
  const auto fig_anchor_x = [anchors](std::size_t i) { return anchors[i][0]; };
  fig.paint = [=, &r](cairo_t* cr) {
    draw::draw_title(cr, width, title);
    draw::draw_legend(cr, legend);
    for (std::size_t c = 0; c < columns; ++c)
      draw::draw_axes(cr, frames[c], xts[c], {}, ticks[c], "dimension 1", "");
    // The intervals first, light where the rows are thin, then every point
    // over them, so that no bar hides a point.
    for (std::size_t k = 0; k < n; ++k) {
      const DotRow& row = d.rows[k];
      const Frame& f = frames[k / per_column];
      if (!std::isfinite(row.lo) || !std::isfinite(row.hi)) continue;
      set(cr, draw::party_colour(r, row.party), all_named ? 1 : 0.35);
      cairo_set_line_width(cr, all_named ? 0.9 : std::min(0.9, row_h * 0.6));
      cairo_move_to(cr, f.px(row.lo), row_y(k));
      cairo_line_to(cr, f.px(row.hi), row_y(k));
      cairo_stroke(cr);
    }
    for (std::size_t k = 0; k < n; ++k) {
      const DotRow& row = d.rows[k];
      if (!std::isfinite(row.x)) continue;
      set(cr, draw::party_colour(r, row.party));
      if (row.senate) {
        square_path(cr, frames[k / per_column].px(row.x), row_y(k), radius);
        cairo_fill(cr);
      } else {
        fill_point(cr, frames[k / per_column].px(row.x), row_y(k), radius);
      }
    }
    for (std::size_t i = 0; i < named.size(); ++i) {
      const DotRow& row = d.rows[named[i]];
      const Frame& f = frames[named[i] / per_column];
      const Box& b = boxes[i];
      set(cr, draw::party_colour(r, row.party));
      draw::draw_text(cr, b, row.label, style::kLabelSize);
      if (!all_named) {
        // Leader: from the label to the frame's edge at the member's row,
        // then along the row to its point, which a dark ring marks.
        const double y = row_y(named[i]), px = fig_anchor_x(i);
        set(cr, style::kGrey, 0.8);
        cairo_set_line_width(cr, 0.4);
        cairo_move_to(cr, b.x1 + 2, (b.y0 + b.y1) / 2);
        cairo_line_to(cr, f.left - 3, y);
        cairo_line_to(cr, px - radius - 1.2, y);
        cairo_stroke(cr);
        set(cr, style::kBlack, 0.9);
        cairo_set_line_width(cr, 0.6);
        cairo_new_sub_path(cr);
        cairo_arc(cr, px, y, radius + 1.2, 0, 2 * M_PI);
        cairo_stroke(cr);
      }
    }
  };
  return fig;
}

// ---- Party medians ----

namespace {

// The dash of the k-th chamber's lines: solid, dashed, dotted.
void chamber_dash(cairo_t* cr, std::size_t k) {
  static const double dashed[] = {6, 3.5}, dotted[] = {1.5, 2.5};
  if (k == 0)
    cairo_set_dash(cr, nullptr, 0, 0);
  else
    cairo_set_dash(cr, k == 1 ? dashed : dotted, 2, 0);
}

// The trends of one chamber (`sets` of one, chamber "": the run's) or of
// several in one panel.
Figure parties_figure_of(const std::vector<ChamberTrends>& sets, const Results& r) {
  const bool several = sets.size() > 1;
  Figure fig;
  fig.stem = "parties";
  fig.width = style::kPartiesWidth;
  double x0 = kInf, x1 = -kInf, y0 = kInf, y1 = -kInf, d1 = 0;
  std::vector<int> codes;
  bool bands = false;
  for (const ChamberTrends& ct : sets)
    for (const PartyTrend& p : ct.trends.parties)
      if (std::find(codes.begin(), codes.end(), p.party) == codes.end()) codes.push_back(p.party);
  std::sort(codes.begin(), codes.end());
  for (const ChamberTrends& ct : sets)
    for (const PartyTrend& p : ct.trends.parties) {
      for (std::size_t k = 0; k < p.congress.size(); ++k) {
        x0 = std::min(x0, static_cast<double>(p.congress[k]));
        x1 = std::max(x1, static_cast<double>(p.congress[k]));
        for (double v : {p.median[k], p.lo[k], p.hi[k]})
          if (std::isfinite(v)) y0 = std::min(y0, v), y1 = std::max(y1, v);
        bands = bands || std::isfinite(p.lo[k]);
      }
    }
  double d0 = 0;
  for (const ChamberTrends& ct : sets) {
    const PartyTrends& t = ct.trends;
    for (double v : t.distance) d1 = std::max(d1, v), d0 = std::min(d0, v);
    for (double v : t.distance_hi)
      if (std::isfinite(v)) d1 = std::max(d1, v), bands = true;
    for (double v : t.distance_lo)
      if (std::isfinite(v)) d0 = std::min(d0, v);
  }
  if (x0 > x1) x0 = x1 = 0;
  if (y0 > y1) y0 = y1 = 0;
  draw::pad(y0, y1);
  x0 -= 0.5;
  x1 += 0.5;
  // A party with fewer than kPartyTrendMinMembers members in a congress is
  // a hollow point there, off its trend line; the legend says so.
  std::vector<LegendEntry> entries = draw::party_entries(r, codes);
  bool any_small = false;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    std::size_t small = 0, all = 0;
    for (const ChamberTrends& ct : sets)
      for (const PartyTrend& p : ct.trends.parties) {
        if (p.party != codes[i]) continue;
        for (std::size_t k = 0; k < p.congress.size(); ++k) small += p.on_trend(k) ? 0 : 1;
        all += p.congress.size();
      }
    any_small = any_small || small > 0;
    if (small == all) {
      entries[i].label += " (points only)";
      entries[i].kind = LegendEntry::kHollow;
    } else
      entries[i].kind = LegendEntry::kLine;
  }
  if (any_small)
    entries.push_back(
        {style::kGrey,
         "hollow: fewer than " + std::to_string(kPartyTrendMinMembers) + " members, off the trend",
         LegendEntry::kHollow});
  // One label for the distance, or, where the chambers' signs differ, one
  // naming each chamber.
  bool distance = false;
  std::vector<std::string> distance_labels, chamber_labels;
  for (const ChamberTrends& ct : sets) {
    const PartyTrends& t = ct.trends;
    if (t.distance.empty()) continue;
    distance = true;
    const std::string sign = r.party_text(t.upper) + " \u2212 " + r.party_text(t.lower);
    chamber_labels.push_back("distance, " + ct.chamber + ": " + sign);
    if (std::find(distance_labels.begin(), distance_labels.end(), "distance: " + sign) ==
        distance_labels.end())
      distance_labels.push_back("distance: " + sign);
  }
  for (const std::string& label : distance_labels.size() > 1 ? chamber_labels : distance_labels)
    entries.push_back({style::kBlack, label, LegendEntry::kLine});
  if (bands)
    entries.push_back({style::kGrey, bootstrap_interval_name(sets.front().trends.replicates),
                       LegendEntry::kBand, style::kBandAlpha * 2.5});
  if (several) {
    static const char* const styles[] = {"solid", "dashed", "dotted"};
    std::string said = "lines: ";
    for (std::size_t k = 0; k < sets.size(); ++k)
      said += (k ? ", " : "") + sets[k].chamber + " " + styles[std::min<std::size_t>(k, 2)];
    said += " (one scale; a member of both chambers in a congress counts in each)";
    entries.push_back({style::kBlack, said, LegendEntry::kNote});
  }
  const draw::Legend legend = draw::lay_out_legend(entries, style::kMarginLeft, style::kMarginTop - 8,
                                                   fig.width - style::kMarginLeft);
  Frame top;
  top.x0 = x0, top.x1 = x1, top.y0 = y0, top.y1 = y1;
  top.left = style::kMarginLeft;
  top.top = style::kMarginTop + legend.height;
  top.w = top.dw = fig.width - top.left - style::kMarginRight;
  top.h = style::kPartiesFrameHeight;
  Frame bottom = top;
  bottom.y0 = d0 < 0 ? d0 * 1.15 : 0;
  bottom.y1 = d1 > 0 ? d1 * 1.15 : d0 < 0 ? 0 : 1;
  bottom.top = top.top + top.h + 26;
  bottom.h = distance ? style::kDistanceFrameHeight : 0;
  fig.height = (distance ? bottom.top + bottom.h : top.top + top.h) + style::kMarginBottom;
  fig.frame = top.box();
  const std::vector<double> xt = draw::whole_ticks(x0, x1), yt = nice_ticks(y0, y1),
                            dt = nice_ticks(bottom.y0, bottom.y1, 3);
  const std::vector<draw::Tick> top_ticks = draw::tick_labels(top, distance ? std::vector<double>{} : xt, yt);
  const std::vector<draw::Tick> bottom_ticks = draw::tick_labels(bottom, xt, dt);
  fig.ticks = boxes_of(top_ticks);
  if (distance) {
    const std::vector<Box> b = boxes_of(bottom_ticks);
    fig.ticks.insert(fig.ticks.end(), b.begin(), b.end());
  }
  // A line through the congresses on the trend (`on` empty: all), filled
  // points there and hollow ones elsewhere.
  const auto series = [](cairo_t* cr, const Frame& f, const std::vector<int>& xs,
                         const std::vector<double>& ys, const std::vector<bool>& on) {
    const auto trend = [&](std::size_t k) { return on.empty() || on[k]; };
    cairo_set_line_width(cr, style::kLineWidth);
    for (std::size_t k = 0; k < xs.size(); ++k) {
      if (!trend(k)) continue;
      // Congresses without members, or with too few, break the line.
      if (k > 0 && xs[k] == xs[k - 1] + 1 && trend(k - 1))
        cairo_line_to(cr, f.px(xs[k]), f.py(ys[k]));
      else
        cairo_move_to(cr, f.px(xs[k]), f.py(ys[k]));
    }
    cairo_stroke(cr);
    for (std::size_t k = 0; k < xs.size(); ++k) {
      if (trend(k)) {
        fill_point(cr, f.px(xs[k]), f.py(ys[k]), style::kPointRadius);
      } else {
        cairo_set_line_width(cr, 1);
        cairo_new_sub_path(cr);
        cairo_arc(cr, f.px(xs[k]), f.py(ys[k]), style::kPointRadius + 0.4, 0, 2 * M_PI);
        cairo_stroke(cr);
      }
    }
  };
  // The bootstrap's band of a series where it is known: filled lightly and
  // outlined; a congress alone as a bar.
  const auto band = [](cairo_t* cr, const Frame& f, const std::vector<int>& xs, const std::vector<double>& lo,
                       const std::vector<double>& hi, style::Rgb c) {
    std::size_t k = 0;
    while (k < xs.size()) {
      if (!std::isfinite(lo[k]) || !std::isfinite(hi[k])) {
        ++k;
        continue;
      }
      std::size_t e = k + 1;
      while (e < xs.size() && xs[e] == xs[e - 1] + 1 && std::isfinite(lo[e]) && std::isfinite(hi[e])) ++e;
      if (e == k + 1) {
        set(cr, c, style::kBandEdgeAlpha);
        cairo_set_line_width(cr, style::kBandEdgeWidth * 1.5);
        cairo_move_to(cr, f.px(xs[k]), f.py(lo[k]));
        cairo_line_to(cr, f.px(xs[k]), f.py(hi[k]));
        cairo_stroke(cr);
      } else {
        for (std::size_t i = k; i < e; ++i) cairo_line_to(cr, f.px(xs[i]), f.py(lo[i]));
        for (std::size_t i = e; i-- > k;) cairo_line_to(cr, f.px(xs[i]), f.py(hi[i]));
        cairo_close_path(cr);
        set(cr, c, style::kBandAlpha);
        cairo_fill_preserve(cr);
        set(cr, c, style::kBandEdgeAlpha);
        cairo_set_line_width(cr, style::kBandEdgeWidth);
        cairo_stroke(cr);
      }
      k = e;
    }
  };
  std::string chambers_said = r.chamber;
  if (several) {
    chambers_said.clear();
    for (std::size_t k = 0; k < sets.size(); ++k)
      chambers_said += (k == 0 ? "" : k + 1 == sets.size() ? " and " : ", ") + sets[k].chamber;
  }
  fig.title = with_chamber(chambers_said, "Party medians of dimension 1");
  fig.legend = texts_of(legend);
  const double width = fig.width;
  const std::string title = fig.title;
  fig.paint = [=, &r](cairo_t* cr) {
    draw::draw_title(cr, width, title);
    draw::draw_legend(cr, legend);
    draw::draw_axes(cr, top, distance ? std::vector<double>{} : xt, yt, top_ticks, distance ? "" : "congress",
                    "median, dimension 1");
    for (const ChamberTrends& ct : sets)
      for (const PartyTrend& p : ct.trends.parties)
        band(cr, top, p.congress, p.lo, p.hi, draw::party_colour(r, p.party));
    for (std::size_t s = 0; s < sets.size(); ++s) {
      if (several) chamber_dash(cr, s);
      for (const PartyTrend& p : sets[s].trends.parties) {
        std::vector<bool> on(p.congress.size());
        for (std::size_t k = 0; k < on.size(); ++k) on[k] = p.on_trend(k);
        set(cr, draw::party_colour(r, p.party));
        series(cr, top, p.congress, p.median, on);
      }
    }
    if (several) chamber_dash(cr, 0);
    if (distance) {
      draw::draw_axes(cr, bottom, xt, dt, bottom_ticks, "congress", "distance");
      for (std::size_t s = 0; s < sets.size(); ++s) {
        const PartyTrends& t = sets[s].trends;
        band(cr, bottom, t.congress, t.distance_lo, t.distance_hi, style::kBlack);
        if (several) chamber_dash(cr, s);
        set(cr, style::kBlack);
        series(cr, bottom, t.congress, t.distance, {});
      }
      if (several) chamber_dash(cr, 0);
      if (d0 < 0) {
        set(cr, style::kBlack, 0.5);
        cairo_set_line_width(cr, 0.6);
        cairo_move_to(cr, bottom.left, bottom.py(0));
        cairo_line_to(cr, bottom.left + bottom.w, bottom.py(0));
        cairo_stroke(cr);
      }
    }
  };
  return fig;
}

}  // namespace

Figure parties_figure(const PartyTrends& t, const Results& r) {
  return parties_figure_of({ChamberTrends{"", t}}, r);
}

Figure parties_figure(const std::vector<ChamberTrends>& t, const Results& r) {
  return parties_figure_of(t, r);
}

// ---- Congress map ----

Figure map_figure(const CongressMap& m, const Results& r) {
  Figure fig;
  fig.stem = "congress-" + std::to_string(m.congress);
  fig.width = style::kMapWidth;
  const double b = m.box;
  std::vector<int> codes;
  for (const MapPoint& p : m.members) codes.push_back(p.party);
  std::vector<LegendEntry> entries = draw::party_entries(r, parties_of(codes));
  std::string cut_text;
  if (m.total_cuts > 0) {
    cut_text = m.cuts.size() == m.total_cuts ? "cutting lines (" + std::to_string(m.total_cuts) + ")"
               : m.cuts.empty()              ? ""
                                             : "cutting lines (" + std::to_string(m.cuts.size()) + " of " +
                                      std::to_string(m.total_cuts) + ", evenly spaced)";
    if (!cut_text.empty()) entries.push_back({style::kGrey, cut_text, LegendEntry::kLine, 0.6});
  }
  chamber_marks_entry(r, entries);
  const draw::Legend legend = draw::lay_out_legend(entries, style::kMarginLeft, style::kMarginTop - 8,
                                                   fig.width - style::kMarginLeft);
  Frame f;
  f.x0 = -b, f.x1 = b, f.y0 = -b, f.y1 = b;
  f.left = style::kMarginLeft;
  f.top = style::kMarginTop + legend.height;
  f.w = f.dw = f.h = fig.width - f.left - style::kMarginRight;  // equal axes
  fig.height = f.top + f.h + style::kMarginBottom;
  fig.frame = f.box();
  const std::vector<double> xt = nice_ticks(-b, b, 8);
  const std::vector<draw::Tick> ticks = draw::tick_labels(f, xt, xt);
  fig.ticks = boxes_of(ticks);

  // Labels of the named members: the first place around the point, at
  // growing distances, that stays inside the frame and clear of the labels
  // already placed (a leader line joins those set off).
  struct Placed {
    Box box;
    std::size_t member;
    bool leader;
  };
  std::vector<Placed> placed;
  const Box inner{f.left + 2, f.top + 2, f.left + f.w - 2, f.top + f.h - 2};
  // The rings of the named members stay clear too.
  const double ring = style::kPointRadius + 1.6;
  std::vector<Box> rings;
  for (const MapPoint& p : m.members)
    if (!p.label.empty() && std::isfinite(p.x) && std::isfinite(p.y))
      rings.push_back(Box{f.px(p.x) - ring, f.py(p.y) - ring, f.px(p.x) + ring, f.py(p.y) + ring});
  for (std::size_t k = 0; k < m.members.size(); ++k) {
    const MapPoint& p = m.members[k];
    if (p.label.empty() || !std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    const double cx = f.px(p.x), cy = f.py(p.y);
    const Box base = draw::text_box(p.label, style::kLabelSize, 0, 0);
    const double w = base.x1 - base.x0, h = base.y1 - base.y0;
    bool done = false;
    for (double dist = 5; dist < f.w && !done; dist += 7) {
      for (int a = 0; a < 16 && !done; ++a) {
        const double ang = a * M_PI / 8;
        const double ox = std::cos(ang) * dist, oy = -std::sin(ang) * dist;
        // Right of the point for angles on the right, left of it on the left.
        const double lx = std::cos(ang) >= -1e-9 ? cx + ox : cx + ox - w;
        const Box cand{lx, cy + oy - h / 2, lx + w, cy + oy + h / 2};
        if (!cand.inside(inner)) continue;
        bool clear = true;
        for (const Placed& q : placed) clear = clear && !cand.overlaps(q.box);
        for (const Box& o : rings) clear = clear && !cand.overlaps(o);
        if (!clear) continue;
        placed.push_back({cand, k, dist > 5});
        done = true;
      }
    }
    if (!done)
      warn("the map of congress " + std::to_string(m.congress) + " has no room for the label of " + p.label);
  }
  for (const Placed& q : placed) fig.labels.push_back(q.box);

  std::string title = "Congress " + std::to_string(m.congress) + ": members";
  if (!m.cuts.empty()) title += " and cutting lines";
  title = with_chamber(r.chamber, title);
  fig.title = title;
  fig.legend = texts_of(legend);
  const double width = fig.width;
  fig.paint = [=, &r](cairo_t* cr) {
    draw::draw_title(cr, width, title);
    draw::draw_legend(cr, legend);
    draw::draw_axes(cr, f, xt, xt, ticks, "dimension 1", "dimension 2");
    cairo_save(cr);
    cairo_rectangle(cr, f.left, f.top, f.w, f.h);
    cairo_clip(cr);
    // The unit circle, dotted.
    const double dash[] = {2, 3};
    cairo_set_dash(cr, dash, 2, 0);
    set(cr, style::kBlack, 0.4);
    cairo_set_line_width(cr, 0.8);
    cairo_arc(cr, f.px(0), f.py(0), f.px(1) - f.px(0), 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    // Lighter the more there are.
    const double alpha =
        std::clamp(8.0 / static_cast<double>(std::max<std::size_t>(m.cuts.size(), 1)), 0.05, 0.4);
    set(cr, style::kGrey, alpha);
    cairo_set_line_width(cr, 0.6);
    for (const CutLine& c : m.cuts) {
      cairo_move_to(cr, f.px(c.x0), f.py(c.y0));
      cairo_line_to(cr, f.px(c.x1), f.py(c.y1));
    }
    cairo_stroke(cr);
    for (const MapPoint& p : m.members) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      if (p.senate)
        square_path(cr, f.px(p.x), f.py(p.y), style::kPointRadius + 0.6);
      else
        cairo_arc(cr, f.px(p.x), f.py(p.y), style::kPointRadius + 0.6, 0, 2 * M_PI);
      set(cr, draw::party_colour(r, p.party), 0.85);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_line_width(cr, 0.4);
      cairo_stroke(cr);
    }
    for (const Placed& q : placed) {
      const MapPoint& p = m.members[q.member];
      // A white ground under each label keeps it readable over the points.
      cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
      cairo_rectangle(cr, q.box.x0 - 1, q.box.y0, q.box.x1 - q.box.x0 + 2, q.box.y1 - q.box.y0);
      cairo_fill(cr);
      if (q.leader) {
        set(cr, style::kBlack, 0.6);
        cairo_set_line_width(cr, 0.5);
        const double lx = std::clamp(f.px(p.x), q.box.x0, q.box.x1), ly = (q.box.y0 + q.box.y1) / 2;
        cairo_move_to(cr, f.px(p.x), f.py(p.y));
        cairo_line_to(cr, lx, ly);
        cairo_stroke(cr);
      }
      set(cr, style::kBlack);
      draw::draw_text(cr, q.box, p.label, style::kLabelSize);
    }
    // A ring marks each member named.
    set(cr, style::kBlack);
    cairo_set_line_width(cr, 0.9);
    for (const Box& o : rings) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, (o.x0 + o.x1) / 2, (o.y0 + o.y1) / 2, ring, 0, 2 * M_PI);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
  };
  return fig;
}

// ---- Fit by pass ----

Figure fit_figure(const std::vector<FitPoint>& fit, const std::string& chamber) {
  Figure fig;
  fig.stem = "fit";
  fig.width = style::kFitWidth;
  double x0 = kInf, x1 = -kInf, y0 = kInf, y1 = -kInf, l0 = kInf, l1 = -kInf;
  for (const FitPoint& p : fit) {
    x0 = std::min(x0, static_cast<double>(p.pass));
    x1 = std::max(x1, static_cast<double>(p.pass));
    for (double v : {p.proportion, p.gmp})
      if (std::isfinite(v)) y0 = std::min(y0, v), y1 = std::max(y1, v);
    if (std::isfinite(p.loglik)) l0 = std::min(l0, p.loglik), l1 = std::max(l1, p.loglik);
  }
  if (x0 > x1) x0 = x1 = 1;
  if (y0 > y1) y0 = 0, y1 = 1;
  const bool loglik = l0 <= l1;
  if (!loglik) l0 = -1, l1 = 0;
  draw::pad(y0, y1);
  draw::pad(l0, l1, 0.1);
  x0 -= 0.5;
  x1 += 0.5;
  // The last pass's log-likelihood in words too.
  std::string ll_text = "log-likelihood (lower panel)";
  for (std::size_t k = fit.size(); k-- > 0;) {
    if (!std::isfinite(fit[k].loglik)) continue;
    char buf[64];
    std::snprintf(buf, sizeof buf, "log-likelihood (lower panel; pass %d: %.1f)", fit[k].pass, fit[k].loglik);
    ll_text = buf;
    break;
  }
  const draw::Legend legend =
      draw::lay_out_legend({{style::kBlue, "proportion correct", LegendEntry::kLine},
                            {style::kOrange, "geometric mean probability", LegendEntry::kLine},
                            {style::kBlack, ll_text, LegendEntry::kLine}},
                           style::kMarginLeft, style::kMarginTop - 8, fig.width - style::kMarginLeft);
  // The log-likelihood's tick labels are wide (-123456): the frames move
  // right to hold them.
  std::vector<double> lt = nice_ticks(l0, l1, 3);
  for (int target = 4; lt.size() < 3 && target <= 12; ++target) lt = nice_ticks(l0, l1, target);
  double lw = 0;
  for (const draw::Tick& t : draw::tick_labels(Frame{}, {}, lt)) lw = std::max(lw, t.box.x1 - t.box.x0);
  Frame f;
  f.x0 = x0, f.x1 = x1, f.y0 = y0, f.y1 = y1;
  f.left = std::max(style::kMarginLeft, lw + 30);
  f.top = style::kMarginTop + legend.height;
  f.w = f.dw = fig.width - f.left - style::kMarginRight;
  f.h = style::kFitFrameHeight;
  Frame lf = f;
  lf.y0 = l0, lf.y1 = l1;
  lf.top = f.top + f.h + 14;
  lf.h = style::kDistanceFrameHeight;
  fig.height = lf.top + lf.h + style::kMarginBottom;
  fig.frame = f.box();
  const std::vector<double> xt = draw::whole_ticks(x0, x1), yt = nice_ticks(y0, y1);
  const std::vector<draw::Tick> ticks = draw::tick_labels(f, {}, yt);
  const std::vector<draw::Tick> lticks = draw::tick_labels(lf, xt, lt);
  fig.ticks = boxes_of(ticks);
  for (const Box& b : boxes_of(lticks)) fig.ticks.push_back(b);
  fig.title = with_chamber(chamber, "Fit by pass (after the legislator phase)");
  fig.legend = texts_of(legend);
  const double width = fig.width;
  const std::string title = fig.title;
  fig.paint = [=](cairo_t* cr) {
    draw::draw_title(cr, width, title);
    draw::draw_legend(cr, legend);
    draw::draw_axes(cr, f, {}, yt, ticks, "", "proportion / probability");
    draw::draw_axes(cr, lf, xt, lt, lticks, "pass", "log-likelihood");
    const struct {
      style::Rgb c;
      double FitPoint::*v;
      const Frame* frame;
    } lines[] = {{style::kBlue, &FitPoint::proportion, &f},
                 {style::kOrange, &FitPoint::gmp, &f},
                 {style::kBlack, &FitPoint::loglik, &lf}};
    for (const auto& l : lines) {
      const Frame& fr = *l.frame;
      set(cr, l.c);
      cairo_set_line_width(cr, style::kLineWidth);
      bool first = true;
      for (const FitPoint& p : fit) {
        const double v = p.*(l.v);
        if (!std::isfinite(v)) continue;
        if (first)
          cairo_move_to(cr, fr.px(p.pass), fr.py(v));
        else
          cairo_line_to(cr, fr.px(p.pass), fr.py(v));
        first = false;
      }
      cairo_stroke(cr);
      for (const FitPoint& p : fit) {
        const double v = p.*(l.v);
        if (std::isfinite(v)) fill_point(cr, fr.px(p.pass), fr.py(v), style::kPointRadius + 0.6);
      }
    }
  };
  return fig;
}

}  // namespace kestal
