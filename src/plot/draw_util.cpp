// The parts every figure shares.
#include "plot/draw_util.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestal::draw {

namespace {

// A context on a one-pixel surface, for measuring text.
cairo_t* measurer() {
  static cairo_t* cr = [] {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* c = cairo_create(s);
    cairo_surface_destroy(s);
    return c;
  }();
  return cr;
}

std::string tick_text(double v) {
  char buf[32];
  // Whole numbers in full (a log-likelihood of -1200000, not -1.2e+06).
  if (v == std::floor(v) && std::fabs(v) < 1e12)
    std::snprintf(buf, sizeof buf, "%.0f", v == 0 ? 0.0 : v);
  else
    std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-12 ? 0.0 : v);
  return buf;
}

}  // namespace

void set(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void use_font(cairo_t* cr, double size) {
  cairo_select_font_face(cr, style::kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
}

double text_width(const std::string& s, double size) {
  cairo_t* cr = measurer();
  use_font(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  return e.x_advance;
}

Box text_box(const std::string& s, double size, double x, double y, double align) {
  cairo_t* cr = measurer();
  use_font(cr, size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  const double w = text_width(s, size), h = fe.ascent + fe.descent;
  const double x0 = x - align * w;
  return Box{x0, y - h / 2, x0 + w, y + h / 2};
}

void draw_text(cairo_t* cr, const Box& b, const std::string& s, double size) {
  use_font(cr, size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_move_to(cr, b.x0, b.y0 + fe.ascent);
  cairo_show_text(cr, s.c_str());
  cairo_new_path(cr);
}

void draw_text_rotated(cairo_t* cr, double x, double y, const std::string& s, double size, double angle) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  const Box b = text_box(s, size, 0, 0, 0.5);
  draw_text(cr, b, s, size);
  cairo_restore(cr);
}

std::vector<Tick> tick_labels(const Frame& f, const std::vector<double>& xt, const std::vector<double>& yt) {
  std::vector<Tick> out;
  const double gap = style::kTickLength + 2;
  for (double x : xt) {
    const std::string t = tick_text(x);
    Box b = text_box(t, style::kTickSize, f.px(x), 0, 0.5);
    const double hh = b.y1 - b.y0;
    b.y0 = f.top + f.h + gap;
    b.y1 = b.y0 + hh;
    out.push_back({b, t});
  }
  for (double y : yt) {
    const std::string t = tick_text(y);
    out.push_back({text_box(t, style::kTickSize, f.left - gap, f.py(y), 1), t});
  }
  return out;
}

void draw_axes(cairo_t* cr, const Frame& f, const std::vector<double>& xt, const std::vector<double>& yt,
               const std::vector<Tick>& ticks, const std::string& xlabel, const std::string& ylabel) {
  cairo_save(cr);
  cairo_set_line_width(cr, style::kFrameWidth);
  set(cr, style::kBlack, style::kGridAlpha);
  for (double x : xt) {
    cairo_move_to(cr, f.px(x), f.top);
    cairo_line_to(cr, f.px(x), f.top + f.h);
  }
  for (double y : yt) {
    cairo_move_to(cr, f.left, f.py(y));
    cairo_line_to(cr, f.left + f.w, f.py(y));
  }
  cairo_stroke(cr);
  set(cr, style::kBlack);
  cairo_rectangle(cr, f.left, f.top, f.w, f.h);
  cairo_stroke(cr);
  for (double x : xt) {
    cairo_move_to(cr, f.px(x), f.top + f.h);
    cairo_line_to(cr, f.px(x), f.top + f.h + style::kTickLength);
  }
  for (double y : yt) {
    cairo_move_to(cr, f.left - style::kTickLength, f.py(y));
    cairo_line_to(cr, f.left, f.py(y));
  }
  cairo_stroke(cr);
  for (const Tick& t : ticks) draw_text(cr, t.box, t.text, style::kTickSize);
  double below = f.top + f.h + style::kTickLength + 4;
  if (!xt.empty()) below += 12;
  if (!xlabel.empty())
    draw_text(cr, text_box(xlabel, style::kAxisLabelSize, f.left + f.dw / 2, below + 6, 0.5), xlabel,
              style::kAxisLabelSize);
  if (!ylabel.empty()) {
    double widest = 0;
    for (const Tick& t : ticks)
      if (t.box.x1 <= f.left) widest = std::max(widest, t.box.x1 - t.box.x0);
    draw_text_rotated(cr, f.left - style::kTickLength - 10 - widest, f.top + f.h / 2, ylabel,
                      style::kAxisLabelSize, -M_PI / 2);
  }
  cairo_restore(cr);
}

void draw_title(cairo_t* cr, double width, const std::string& title) {
  set(cr, style::kBlack);
  draw_text(cr, text_box(title, style::kTitleSize, width / 2, 14, 0.5), title, style::kTitleSize);
}

Legend lay_out_legend(std::vector<LegendEntry> entries, double x, double y, double width) {
  Legend l;
  l.entries = std::move(entries);
  double cx = x, cy = y;
  for (const LegendEntry& e : l.entries) {
    const double w = (e.kind == LegendEntry::kNote ? 0 : 22) + text_width(e.label, style::kLegendSize) + 14;
    if (cx > x && cx + w > x + width) {
      cx = x;
      cy += style::kLegendRow;
    }
    l.ex.push_back(cx);
    l.ey.push_back(cy);
    cx += w;
  }
  l.height = l.entries.empty() ? 0 : cy - y + style::kLegendRow;
  return l;
}

void draw_legend(cairo_t* cr, const Legend& l) {
  cairo_save(cr);
  for (std::size_t k = 0; k < l.entries.size(); ++k) {
    const LegendEntry& e = l.entries[k];
    const double x = l.ex[k], cy = l.ey[k] + style::kLegendRow / 2;
    set(cr, e.colour, e.alpha);
    switch (e.kind) {
      case LegendEntry::kPoint:
        cairo_arc(cr, x + 8, cy, style::kPointRadius + 0.8, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
      case LegendEntry::kHollow:
        cairo_set_line_width(cr, 1);
        cairo_arc(cr, x + 8, cy, style::kPointRadius + 0.4, 0, 2 * M_PI);
        cairo_stroke(cr);
        break;
      case LegendEntry::kLine:
        cairo_set_line_width(cr, style::kLineWidth);
        cairo_move_to(cr, x, cy);
        cairo_line_to(cr, x + 16, cy);
        cairo_stroke(cr);
        break;
      case LegendEntry::kBand:
        cairo_rectangle(cr, x, cy - 4, 16, 8);
        cairo_fill(cr);
        set(cr, e.colour, style::kBandEdgeAlpha);
        cairo_set_line_width(cr, style::kBandEdgeWidth);
        cairo_move_to(cr, x, cy - 4);
        cairo_line_to(cr, x + 16, cy - 4);
        cairo_move_to(cr, x, cy + 4);
        cairo_line_to(cr, x + 16, cy + 4);
        cairo_stroke(cr);
        break;
      case LegendEntry::kInterval:
        cairo_set_line_width(cr, 0.9);
        cairo_move_to(cr, x, cy);
        cairo_line_to(cr, x + 16, cy);
        cairo_stroke(cr);
        cairo_arc(cr, x + 8, cy, style::kPointRadius, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
      case LegendEntry::kNote:
        break;
    }
    set(cr, style::kBlack);
    const double tx = e.kind == LegendEntry::kNote ? x : x + 22;
    draw_text(cr, text_box(e.label, style::kLegendSize, tx, cy), e.label, style::kLegendSize);
  }
  cairo_restore(cr);
}

Rgb party_colour(const Results& r, int party) { return party_colour_among(r.parties, party); }

std::vector<LegendEntry> party_entries(const Results& r, const std::vector<int>& parties) {
  std::vector<int> order = parties;
  std::sort(order.begin(), order.end());
  std::vector<LegendEntry> out;
  out.reserve(order.size());
  for (int p : order) out.push_back({party_colour(r, p), r.party_text(p), LegendEntry::kPoint});
  return out;
}

void pad(double& lo, double& hi, double share) {
  if (!(lo < hi)) {
    lo -= 1;
    hi += 1;
    return;
  }
  const double d = share * (hi - lo);
  lo -= d;
  hi += d;
}

std::vector<double> whole_ticks(double lo, double hi, int target) {
  std::vector<double> out;
  for (double v : nice_ticks(lo, hi, target))
    if (v == std::floor(v)) out.push_back(v);
  return out;
}

}  // namespace kestal::draw
