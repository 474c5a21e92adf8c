// Drawing the figures with cairo: one drawing routine per figure, rendered
// once onto an SVG surface and once onto an image surface saved as PNG.
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "plot/plot.hpp"
#include "records/records.hpp"

namespace kestal {

namespace {

// Okabe-Ito: black, orange, sky blue, bluish green, yellow, blue, vermillion,
// reddish purple.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kOrange{0.902, 0.624, 0};
constexpr Rgb kSkyBlue{0.337, 0.706, 0.914};
constexpr Rgb kGreen{0, 0.620, 0.451};
constexpr Rgb kBlue{0, 0.447, 0.698};
constexpr Rgb kVermillion{0.835, 0.369, 0};
constexpr Rgb kPurple{0.800, 0.475, 0.655};

void set(cairo_t* cr, Rgb c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// The data rectangle [x0, x1] x [y0, y1] shown in the pixel box at (left, top)
// of size w x h.
struct Frame {
  double x0, x1, y0, y1;
  double left, top, w, h;
  double px(double x) const { return left + (x - x0) / (x1 - x0) * w; }
  double py(double y) const { return top + h - (y - y0) / (y1 - y0) * h; }
};

void text_at(cairo_t* cr, double x, double y, const std::string& s, double size, double align_x = 0,
             double align_y = 0, double angle = 0) {
  cairo_save(cr);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  cairo_move_to(cr, -e.x_bearing - align_x * e.width, -e.y_bearing - align_y * e.height);
  cairo_show_text(cr, s.c_str());
  cairo_restore(cr);
}

std::string tick_label(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-12 ? 0.0 : v);
  return buf;
}

// Title, axes box, ticks with labels, axis labels.
void draw_frame(cairo_t* cr, const Frame& f, const std::vector<double>& xt, const std::vector<double>& yt,
                const std::string& title, const std::string& xlabel, const std::string& ylabel) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  set(cr, kBlack);
  text_at(cr, f.left + f.w / 2, 14, title, 15, 0.5, 0);
  cairo_set_line_width(cr, 1);
  // Light grid at the ticks.
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.08);
  for (double x : xt) {
    cairo_move_to(cr, f.px(x), f.top);
    cairo_line_to(cr, f.px(x), f.top + f.h);
  }
  for (double y : yt) {
    cairo_move_to(cr, f.left, f.py(y));
    cairo_line_to(cr, f.left + f.w, f.py(y));
  }
  cairo_stroke(cr);
  cairo_restore(cr);
  set(cr, kBlack);
  cairo_rectangle(cr, f.left, f.top, f.w, f.h);
  cairo_stroke(cr);
  for (double x : xt) {
    cairo_move_to(cr, f.px(x), f.top + f.h);
    cairo_line_to(cr, f.px(x), f.top + f.h + 5);
    text_at(cr, f.px(x), f.top + f.h + 8, tick_label(x), 11, 0.5, 0);
  }
  for (double y : yt) {
    cairo_move_to(cr, f.left - 5, f.py(y));
    cairo_line_to(cr, f.left, f.py(y));
    text_at(cr, f.left - 8, f.py(y), tick_label(y), 11, 1, 0.5);
  }
  cairo_stroke(cr);
  text_at(cr, f.left + f.w / 2, f.top + f.h + 28, xlabel, 12, 0.5, 0);
  text_at(cr, f.left - 48, f.top + f.h / 2, ylabel, 12, 0.5, 1, -M_PI / 2);
}

struct LegendEntry {
  Rgb colour;
  std::string label;
  enum Kind { kPoint, kLine, kBand } kind;
  double alpha = 1;
};

void draw_legend(cairo_t* cr, double x, double y, const std::vector<LegendEntry>& entries) {
  const double row = 18;
  cairo_save(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_rectangle(cr, x - 6, y - 6, 170, row * static_cast<double>(entries.size()) + 8);
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
  cairo_restore(cr);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const LegendEntry& e = entries[k];
    const double cy = y + row * static_cast<double>(k) + 5;
    set(cr, e.colour, e.alpha);
    switch (e.kind) {
      case LegendEntry::kPoint:
        cairo_arc(cr, x + 8, cy, 3.5, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
      case LegendEntry::kLine:
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, x, cy);
        cairo_line_to(cr, x + 16, cy);
        cairo_stroke(cr);
        break;
      case LegendEntry::kBand:
        cairo_rectangle(cr, x, cy - 5, 16, 10);
        cairo_fill(cr);
        break;
    }
    set(cr, kBlack);
    text_at(cr, x + 24, cy, e.label, 11, 0, 0.5);
  }
}

// Renders `draw` at w x h into stem.svg and stem.png.
std::vector<std::filesystem::path> render(const std::filesystem::path& stem, int w, int h,
                                          const std::function<void(cairo_t*)>& draw) {
  const auto paint = [&](cairo_surface_t* s, const std::string& name) {
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
      fail("cannot create " + name + ": " + cairo_status_to_string(cairo_surface_status(s)));
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    draw(cr);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) fail("cannot draw " + name + ": " + cairo_status_to_string(status));
  };
  const std::filesystem::path svg = stem.string() + ".svg", png = stem.string() + ".png";
  cairo_surface_t* s = cairo_svg_surface_create(svg.c_str(), w, h);
  paint(s, svg.string());
  cairo_surface_finish(s);
  const cairo_status_t svg_status = cairo_surface_status(s);
  cairo_surface_destroy(s);
  if (svg_status != CAIRO_STATUS_SUCCESS)
    fail("cannot write " + svg.string() + ": " + cairo_status_to_string(svg_status));
  s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  paint(s, png.string());
  const cairo_status_t png_status = cairo_surface_write_to_png(s, png.c_str());
  cairo_surface_destroy(s);
  if (png_status != CAIRO_STATUS_SUCCESS)
    fail("cannot write " + png.string() + ": " + cairo_status_to_string(png_status));
  return {svg, png};
}

// [lo, hi] widened by 5% (or by 1 when empty).
void pad(double& lo, double& hi) {
  if (!(lo < hi)) {
    lo -= 1;
    hi += 1;
    return;
  }
  const double d = 0.05 * (hi - lo);
  lo -= d;
  hi += d;
}

std::vector<LegendEntry> party_entries(const std::vector<int>& parties) {
  std::vector<LegendEntry> out;
  out.reserve(parties.size());
  for (int p : parties) out.push_back({party_colour(p), party_label(p), LegendEntry::kPoint});
  return out;
}

}  // namespace

Rgb party_colour(int party) {
  if (party == 100) return kBlue;
  if (party == 200) return kVermillion;
  // Yellow is left out: too faint on white.
  static const Rgb others[] = {kOrange, kGreen, kPurple, kSkyBlue, kBlack};
  return others[static_cast<std::size_t>(std::abs(party)) % 5];
}

std::string party_label(int party) {
  if (party == 100) return "Democrat";
  if (party == 200) return "Republican";
  return "party " + std::to_string(party);
}

std::vector<double> nice_ticks(double lo, double hi, int target) {
  std::vector<double> t;
  if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi) || target < 1) return t;
  const double raw = (hi - lo) / target;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  double step = p;
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * p;
    if (step >= raw) break;
  }
  for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
    t.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
  return t;
}

std::vector<std::filesystem::path> draw_paths(const std::vector<PathSeries>& series,
                                              const std::filesystem::path& stem, const std::string& band) {
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  std::vector<int> parties;
  bool bands = false;
  for (const PathSeries& s : series) {
    if (std::find(parties.begin(), parties.end(), s.party) == parties.end()) parties.push_back(s.party);
    for (const PathPoint& p : s.points) {
      x0 = std::min(x0, static_cast<double>(p.congress));
      x1 = std::max(x1, static_cast<double>(p.congress));
      y0 = std::min(y0, std::isfinite(p.lo) ? p.lo : p.x);
      y1 = std::max(y1, std::isfinite(p.hi) ? p.hi : p.x);
      bands = bands || std::isfinite(p.lo);
    }
  }
  if (x0 > x1) x0 = x1 = 0;
  if (y0 > y1) y0 = y1 = 0;
  pad(y0, y1);
  x0 -= 0.5;
  x1 += 0.5;
  std::sort(parties.begin(), parties.end());
  const Frame f{x0, x1, y0, y1, 70, 30, 640, 420};
  std::vector<double> xt;
  for (double v : nice_ticks(x0, x1, 8))
    if (v == std::floor(v)) xt.push_back(v);
  return render(stem, 1000, 510, [&](cairo_t* cr) {
    draw_frame(cr, f, xt, nice_ticks(y0, y1), "Time paths, dimension 1", "congress", "dimension 1");
    cairo_save(cr);
    cairo_rectangle(cr, f.left, f.top, f.w, f.h);
    cairo_clip(cr);
    for (const PathSeries& s : series) {
      const Rgb c = party_colour(s.party);
      // The band where the standard errors are known.
      bool open = false;
      std::vector<const PathPoint*> run;
      const auto flush_band = [&] {
        if (run.size() >= 1) {
          for (std::size_t k = 0; k < run.size(); ++k) {
            const double xx = run.size() == 1 ? f.px(run[k]->congress - 0.2) : f.px(run[k]->congress);
            if (k == 0)
              cairo_move_to(cr, xx, f.py(run[k]->lo));
            else
              cairo_line_to(cr, xx, f.py(run[k]->lo));
          }
          if (run.size() == 1) cairo_line_to(cr, f.px(run[0]->congress + 0.2), f.py(run[0]->lo));
          if (run.size() == 1) cairo_line_to(cr, f.px(run[0]->congress + 0.2), f.py(run[0]->hi));
          for (std::size_t k = run.size(); k-- > 0;) {
            const double xx = run.size() == 1 ? f.px(run[k]->congress - 0.2) : f.px(run[k]->congress);
            cairo_line_to(cr, xx, f.py(run[k]->hi));
          }
          cairo_close_path(cr);
          set(cr, c, 0.15);
          cairo_fill(cr);
        }
        run.clear();
        open = false;
      };
      for (const PathPoint& p : s.points) {
        if (std::isfinite(p.lo)) {
          run.push_back(&p);
          open = true;
        } else if (open) {
          flush_band();
        }
      }
      flush_band();
      set(cr, c);
      cairo_set_line_width(cr, 1.6);
      for (std::size_t k = 0; k < s.points.size(); ++k) {
        const PathPoint& p = s.points[k];
        if (k == 0)
          cairo_move_to(cr, f.px(p.congress), f.py(p.x));
        else
          cairo_line_to(cr, f.px(p.congress), f.py(p.x));
      }
      cairo_stroke(cr);
      for (const PathPoint& p : s.points) {
        cairo_arc(cr, f.px(p.congress), f.py(p.x), 2.6, 0, 2 * M_PI);
        cairo_fill(cr);
      }
    }
    cairo_restore(cr);
    // Member labels at the right end of each path, moved apart so that they
    // do not overlap (at least one line height between them).
    struct Label {
      double x, y;
      const PathSeries* s;
    };
    std::vector<Label> labels;
    for (const PathSeries& s : series)
      if (!s.points.empty())
        labels.push_back(
            {std::min(f.px(s.points.back().congress) + 5, f.left + f.w + 4), f.py(s.points.back().x), &s});
    std::sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.y < b.y; });
    for (std::size_t k = 1; k < labels.size(); ++k) labels[k].y = std::max(labels[k].y, labels[k - 1].y + 10);
    for (const Label& l : labels) {
      set(cr, party_colour(l.s->party));
      text_at(cr, l.x, l.y, l.s->name, 9, 0, 0.5);
    }
    std::vector<LegendEntry> legend = party_entries(parties);
    if (bands) legend.push_back({kBlack, band, LegendEntry::kBand, 0.15});
    draw_legend(cr, f.left + f.w + 100, f.top + 6, legend);
  });
}

std::vector<std::filesystem::path> draw_map(const CongressMap& m, const std::filesystem::path& stem) {
  const double b = m.box;
  const Frame f{-b, b, -b, b, 70, 30, 440, 440};
  std::vector<int> parties;
  for (const MapPoint& p : m.members)
    if (std::find(parties.begin(), parties.end(), p.party) == parties.end()) parties.push_back(p.party);
  std::sort(parties.begin(), parties.end());
  return render(stem, 720, 520, [&](cairo_t* cr) {
    draw_frame(cr, f, nice_ticks(-b, b, 8), nice_ticks(-b, b, 8),
               "Congress " + std::to_string(m.congress) + ": members and cutting lines", "dimension 1",
               "dimension 2");
    cairo_save(cr);
    cairo_rectangle(cr, f.left, f.top, f.w, f.h);
    cairo_clip(cr);
    // The unit circle, dotted.
    const double dash[] = {2, 3};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_set_line_width(cr, 0.8);
    cairo_arc(cr, f.px(0), f.py(0), f.px(1) - f.px(0), 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    // Light lines, lighter the more there are.
    const double alpha =
        std::clamp(40.0 / static_cast<double>(std::max<std::size_t>(m.cuts.size(), 1)), 0.1, 0.25);
    cairo_set_source_rgba(cr, 0.25, 0.25, 0.25, alpha);
    cairo_set_line_width(cr, 0.7);
    for (const CutLine& c : m.cuts) {
      cairo_move_to(cr, f.px(c.x0), f.py(c.y0));
      cairo_line_to(cr, f.px(c.x1), f.py(c.y1));
    }
    cairo_stroke(cr);
    for (const MapPoint& p : m.members) {
      cairo_arc(cr, f.px(p.x), f.py(p.y), 3.2, 0, 2 * M_PI);
      set(cr, party_colour(p.party), 0.85);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_line_width(cr, 0.5);
      cairo_stroke(cr);
    }
    cairo_restore(cr);
    std::vector<LegendEntry> legend = party_entries(parties);
    legend.push_back({Rgb{0.35, 0.35, 0.35}, "cutting line", LegendEntry::kLine, 0.5});
    draw_legend(cr, f.left + f.w + 24, f.top + 6, legend);
  });
}

std::vector<std::filesystem::path> draw_fit(const std::vector<FitPoint>& fit,
                                            const std::filesystem::path& stem) {
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (const FitPoint& p : fit) {
    x0 = std::min(x0, static_cast<double>(p.pass));
    x1 = std::max(x1, static_cast<double>(p.pass));
    for (double v : {p.proportion, p.gmp}) {
      if (!std::isfinite(v)) continue;
      y0 = std::min(y0, v);
      y1 = std::max(y1, v);
    }
  }
  if (x0 > x1) x0 = x1 = 1;
  if (y0 > y1) y0 = 0, y1 = 1;
  pad(y0, y1);
  x0 -= 0.5;
  x1 += 0.5;
  const Frame f{x0, x1, y0, y1, 70, 30, 480, 340};
  std::vector<double> xt;
  for (double v : nice_ticks(x0, x1, 8))
    if (v == std::floor(v)) xt.push_back(v);
  return render(stem, 800, 430, [&](cairo_t* cr) {
    draw_frame(cr, f, xt, nice_ticks(y0, y1), "Fit by pass (after the legislator phase)", "pass",
               "proportion / probability");
    const struct {
      Rgb c;
      double FitPoint::*v;
    } lines[] = {{kBlue, &FitPoint::proportion}, {kOrange, &FitPoint::gmp}};
    for (const auto& l : lines) {
      set(cr, l.c);
      cairo_set_line_width(cr, 2);
      bool first = true;
      for (const FitPoint& p : fit) {
        const double v = p.*(l.v);
        if (!std::isfinite(v)) continue;
        if (first)
          cairo_move_to(cr, f.px(p.pass), f.py(v));
        else
          cairo_line_to(cr, f.px(p.pass), f.py(v));
        first = false;
      }
      cairo_stroke(cr);
      for (const FitPoint& p : fit) {
        const double v = p.*(l.v);
        if (!std::isfinite(v)) continue;
        cairo_arc(cr, f.px(p.pass), f.py(v), 3.5, 0, 2 * M_PI);
        cairo_fill(cr);
      }
    }
    draw_legend(cr, f.left + f.w + 24, f.top + 6,
                {{kBlue, "proportion correct", LegendEntry::kLine},
                 {kOrange, "geometric mean prob.", LegendEntry::kLine}});
  });
}

}  // namespace kestal
