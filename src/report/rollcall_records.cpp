// Records of the roll-call phase: start values, kernel and estimate, tallies
// and the roll-call coordinates.
#include "records/layout.hpp"
#include "report/record_values.hpp"
#include "report/report.hpp"
#include "store/arrays.hpp"

namespace kestal {

using report_detail::RecordValues;

// Formats the roll-call records, from start values to final coordinates, by collecting values in
// print order and passing them to write_record with a layout kept in a function-local static. The
// kernel and estimate records share one helper for the five counters, so their order cannot drift
// apart. Nothing carries over between calls except the parsed layouts.
std::string start_record_1d(int c, int jj, int nlc, const CutResult& cut) {
  static const Layout layout("(I4,I5,5I4,4F7.3)");
  RecordValues v;
  v.i(c).i(jj).i(nlc).i(cut.correct_above).i(cut.wrong_above).i(cut.wrong_below).i(cut.correct_below);
  v.f(cut.cut).f(start_percent(cut));
  return write_record(layout, v.view());
}

std::string cutplane_start_record(int c, int jj, int nyea, int nnay, const CutPlane& plane, int ns) {
  static const Layout layout("(I4,I5,4I4,2I2,30F7.3)");
  RecordValues v;
  v.i(c).i(jj).i(nyea).i(nnay).i(plane.nerr).i(plane.nvot).i(plane.below_code).i(plane.above_code);
  // The normal's length varies with ns, and the three reals after it follow directly: ns = 2 fills
  // 5 of the 30 real fields.
  for (int d = 0; d < ns; ++d) v.f(at0(plane.normal, d));
  v.f(plane.cut).f(plane.yea_mean).f(plane.nay_mean);
  return write_record(layout, v.view());
}

namespace {

// The five counters in the order the roll-call estimate file prints them.
void counters(RecordValues& v, const Counts& k) { v.i(k.ncorr).i(k.ncyea).i(k.nwnay).i(k.nwyea).i(k.ncnay); }

}  // namespace

std::string kernel_record(int c, int jj, int nyea, int nnay, const Counts& counts, real gm,
                          std::span<const real> spr, std::span<const real> mid) {
  // 7I4 covers nyea, nnay and the five counters; 5F7.3 covers the geometric mean and, in two
  // dimensions, two spread-midpoint pairs.
  static const Layout layout("(I4,I5,7I4,5F7.3)");
  RecordValues v;
  v.i(c).i(jj).i(nyea).i(nnay);
  counters(v, counts);
  v.f(gm).pairs(spr, mid);
  return write_record(layout, v.view());
}

std::string estimate_record(const Counts& counts, real gm, std::span<const real> spr,
                            std::span<const real> mid) {
  // 17X stands in for c, jj, nyea and nnay (4+5+4+4 columns), which keeps the counters in the same
  // columns as in the kernel record.
  static const Layout layout("(17X,5I4,5F7.3)");
  RecordValues v;
  counters(v, counts);
  v.f(gm).pairs(spr, mid);
  return write_record(layout, v.view());
}

std::string tally_record(int c, int jj, int nmiss, int nyea, int nnay, std::span<const int, 12> party) {
  static const Layout layout("(I4,I5,15I4)");
  RecordValues v;
  v.i(c).i(jj).i(nmiss).i(nyea).i(nnay);
  // The fixed span size guarantees twelve tallies, which with the three counts before them fill
  // 15I4 exactly.
  for (int t : party) v.i(t);
  return write_record(layout, v.view());
}

std::string coordinate_record(int rccong, int rcnum, std::span<const real> spr, std::span<const real> mid) {
  static const Layout layout("(I3,I5,4F7.3)");
  RecordValues v;
  // pairs() asserts that both spans have equal length; two dimensions use all four real fields.
  v.i(rccong).i(rcnum).pairs(spr, mid);
  return write_record(layout, v.view());
}

}  // namespace kestal
