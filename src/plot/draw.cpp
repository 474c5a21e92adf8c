// Rendering a laid-out figure into its files, under temporary names first,
// and the layout helpers (ticks, label spreading).
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "plot/draw_util.hpp"
#include "plot/plot.hpp"
#include "records/records.hpp"

namespace kestal {

namespace {

// A figure's file written through cairo's stream callbacks into its
// AtomicOutput, so that a failed write (a full disk) is seen.
cairo_status_t write_to(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<AtomicOutput*>(closure);
  if (out->status() != 0) return CAIRO_STATUS_WRITE_ERROR;
  out->write(std::string_view(reinterpret_cast<const char*>(data), length));
  return out->status() == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void paint(cairo_t* cr, const Figure& f) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  f.paint(cr);
}

// Renders `f` as `format` into `out`, synced and closed; false with a
// message on failure.
bool render(const Figure& f, const std::string& format, AtomicOutput& out, std::string& why) {
  if (out.status() != 0) {
    why = std::strerror(out.status());
    return false;
  }
  cairo_surface_t* s = nullptr;
  if (format == "svg") {
    s = cairo_svg_surface_create_for_stream(write_to, &out, f.width, f.height);
  } else if (format == "pdf") {
    s = cairo_pdf_surface_create_for_stream(write_to, &out, f.width, f.height);
  } else {
    s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                   static_cast<int>(std::ceil(f.width * style::kPngScale)),
                                   static_cast<int>(std::ceil(f.height * style::kPngScale)));
  }
  cairo_status_t status = cairo_surface_status(s);
  if (status == CAIRO_STATUS_SUCCESS) {
    cairo_t* cr = cairo_create(s);
    if (format == "png") cairo_scale(cr, style::kPngScale, style::kPngScale);
    paint(cr, f);
    status = cairo_status(cr);
    cairo_destroy(cr);
  }
  if (status == CAIRO_STATUS_SUCCESS) {
    if (format == "png") {
      status = cairo_surface_write_to_png_stream(s, write_to, &out);
    } else {
      cairo_surface_finish(s);
      status = cairo_surface_status(s);
    }
  }
  cairo_surface_destroy(s);
  if (out.finish() != 0) {
    why = std::strerror(out.status());
    return false;
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    why = cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace

FigureWriter::FigureWriter(std::filesystem::path dir, std::vector<std::string> formats)
    : dir_(std::move(dir)), formats_(std::move(formats)) {}

void FigureWriter::add(const Figure& f) {
  for (const std::string& format : formats_) {
    AtomicOutput& out = files_.add(dir_ / (f.stem + "." + format));
    finals_.push_back(out.target());
    std::string why;
    if (!render(f, format, out, why)) fail("cannot write " + out.target().string() + ": " + why);
  }
}

std::vector<std::filesystem::path> FigureWriter::commit() {
  if (files_.commit() != 0) fail(files_.error());
  return std::exchange(finals_, {});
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

std::vector<double> spread_labels(const std::vector<double>& want, double h, double lo, double hi) {
  const std::size_t n = want.size();
  std::vector<std::size_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return want[a] < want[b]; });
  std::vector<double> y(n);
  // Down from the top, then up from the bottom: no two nearer than h and
  // none beyond the bottom; the top holds too when they fit at all.
  for (std::size_t k = 0; k < n; ++k) {
    double v = std::max(want[order[k]], lo + h / 2);
    if (k > 0) v = std::max(v, y[order[k - 1]] + h);
    y[order[k]] = v;
  }
  for (std::size_t k = n; k-- > 0;) {
    double v = std::min(y[order[k]], hi - h / 2);
    if (k + 1 < n) v = std::min(v, y[order[k + 1]] - h);
    y[order[k]] = v;
  }
  return y;
}

}  // namespace kestal
