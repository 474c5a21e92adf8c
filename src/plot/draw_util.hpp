// What the drawing of every figure shares: text measured the same way on
// every surface, frames with ticks, legends, party colours.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "plot/plot.hpp"
#include "plot/style.hpp"

namespace kestal::draw {

using style::Rgb;

void set(cairo_t* cr, Rgb c, double alpha = 1);
// The figures' font on `cr`, with the metrics unhinted so that a text takes
// the same room on every surface as when it was measured.
void use_font(cairo_t* cr, double size);

// The box of `s` at `size` with its left end at x and its middle at y
// (align: 0 left, 0.5 centred, 1 right end at x). Its height is the font's
// ascent and descent.
Box text_box(const std::string& s, double size, double x, double y, double align = 0);
double text_width(const std::string& s, double size);
// Draws `s` into the box text_box() gave.
void draw_text(cairo_t* cr, const Box& b, const std::string& s, double size);
// Centred at (x, y), turned by `angle`.
void draw_text_rotated(cairo_t* cr, double x, double y, const std::string& s, double size, double angle);

// The data rectangle [x0, x1] x [y0, y1] shown in the box at (left, top) of
// size w x h; the data take the width dw from the left (dw <= w; the rest of
// the frame holds labels).
struct Frame {
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  double left = 0, top = 0, w = 1, h = 1, dw = 1;
  double px(double x) const { return left + (x - x0) / (x1 - x0) * dw; }
  double py(double y) const { return top + h - (y - y0) / (y1 - y0) * h; }
  Box box() const { return Box{left, top, left + w, top + h}; }
};

struct Tick {
  Box box;
  std::string text;
};

// The tick labels of the x ticks (below the frame) and the y ticks (left of
// it); either may be empty.
std::vector<Tick> tick_labels(const Frame& f, const std::vector<double>& xt, const std::vector<double>& yt);
// The grid, the frame, the tick marks and labels, and the axis labels.
void draw_axes(cairo_t* cr, const Frame& f, const std::vector<double>& xt, const std::vector<double>& yt,
               const std::vector<Tick>& ticks, const std::string& xlabel, const std::string& ylabel);
void draw_title(cairo_t* cr, double width, const std::string& title);

struct LegendEntry {
  Rgb colour;
  std::string label;
  enum Kind { kPoint, kLine, kBand, kInterval, kHollow, kNote } kind;  // kNote: text alone
  double alpha = 1;
};

// A legend in rows from (x, y), at most `width` wide.
struct Legend {
  std::vector<LegendEntry> entries;
  std::vector<double> ex, ey;  // where each entry starts
  double height = 0;
};
Legend lay_out_legend(std::vector<LegendEntry> entries, double x, double y, double width);
void draw_legend(cairo_t* cr, const Legend& l);

// The colour of every party of a run, in the fixed order (see style.hpp).
Rgb party_colour(const Results& r, int party);
std::vector<LegendEntry> party_entries(const Results& r, const std::vector<int>& parties);

// [lo, hi] widened by `share` on both sides (by 1 when empty).
void pad(double& lo, double& hi, double share = 0.05);
// The whole-number ticks (congresses, passes) of [lo, hi].
std::vector<double> whole_ticks(double lo, double hi, int target = 9);

}  // namespace kestal::draw
