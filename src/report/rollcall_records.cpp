// Records of the roll-call phase: start values, kernel and estimate, tallies
// and the roll-call coordinates.
#include "records/records.hpp"
#include "report/record_values.hpp"
#include "report/report.hpp"

namespace kestal {

using report_detail::RecordValues;

std::string start_record_1d(int c, int jj, int nlc, int correct_above, int wrong_above, int wrong_below,
                            int correct_below, real cut) {
  static const Layout layout("(I4,I5,5I4,4F7.3)");
  RecordValues v;
  v.i(c).i(jj).i(nlc).i(correct_above).i(wrong_above).i(wrong_below).i(correct_below);
  v.f(cut).f(start_percent(correct_above, wrong_above, wrong_below, correct_below));
  return write_record(layout, v.view());
}

std::string cutplane_start_record(int c, int jj, int nyea, int nnay, int nerrcp, int nvotcp, int kpol1,
                                  int kpol2, std::span<const real> znorm, real cut, real yea_mean,
                                  real nay_mean) {
  static const Layout layout("(I4,I5,4I4,2I2,30F7.3)");
  RecordValues v;
  v.i(c).i(jj).i(nyea).i(nnay).i(nerrcp).i(nvotcp).i(kpol1).i(kpol2);
  for (real z : znorm) v.f(z);
  v.f(cut).f(yea_mean).f(nay_mean);
  return write_record(layout, v.view());
}

std::string kernel_record(int c, int jj, int nyea, int nnay, int ncorr, int ncyea, int nwnay, int nwyea,
                          int ncnay, real gm, std::span<const real> spr, std::span<const real> mid) {
  static const Layout layout("(I4,I5,7I4,5F7.3)");
  RecordValues v;
  v.i(c).i(jj).i(nyea).i(nnay).i(ncorr).i(ncyea).i(nwnay).i(nwyea).i(ncnay).f(gm);
  v.pairs(spr, mid);
  return write_record(layout, v.view());
}

std::string estimate_record(int ncorr, int ncyea, int nwnay, int nwyea, int ncnay, real gm,
                            std::span<const real> spr, std::span<const real> mid) {
  static const Layout layout("(17X,5I4,5F7.3)");
  RecordValues v;
  v.i(ncorr).i(ncyea).i(nwnay).i(nwyea).i(ncnay).f(gm);
  v.pairs(spr, mid);
  return write_record(layout, v.view());
}

std::string tally_record(int c, int jj, int nmiss, int nyea, int nnay, std::span<const int, 12> party) {
  static const Layout layout("(I4,I5,15I4)");
  RecordValues v;
  v.i(c).i(jj).i(nmiss).i(nyea).i(nnay);
  for (int t : party) v.i(t);
  return write_record(layout, v.view());
}

std::string coordinate_record(int rccong, int rcnum, std::span<const real> spr, std::span<const real> mid) {
  static const Layout layout("(I3,I5,4F7.3)");
  RecordValues v;
  v.i(rccong).i(rcnum).pairs(spr, mid);
  return write_record(layout, v.view());
}

}  // namespace kestal
