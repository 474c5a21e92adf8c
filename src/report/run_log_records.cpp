// Records of the run log and the console: the weights line, the two phase
// summaries, the totals line and the time lines.
#include "records/layout.hpp"
#include "report/record_values.hpp"
#include "report/report.hpp"

namespace kestal {

using report_detail::RecordValues;

// Formats the run-log lines, the two phase summaries and the time lines from values the caller
// supplies; the roll-call ratios are the one thing derived here, through rc_ratios. Each function
// lists its values in layout order and returns the text without writing it.
std::string weights_line(std::span<const real> w) {
  static const Layout layout("(10X,10F10.6)");
  RecordValues v;
  for (real x : w) v.f(x);
  return write_record(layout, v.view());
}

std::string rollcall_summary(long long nrcv, long long nscal, long long ncast, long long ncor1,
                             long long ncor2, long long nmin) {
  static const Layout layout("(' NUMBER RCs & CLASSIFICATION',6I9,/,30X,2F8.4)");
  // ncor1 is printed but does not enter the ratios. With ncast = 100, ncor2 = 85, nmin = 30, r1 =
  // 0.85 and r2 = (30 - 100 + 85) / 30 = 0.5.
  const RcRatios r = rc_ratios(ncast, ncor2, nmin);
  RecordValues v;
  v.i(nrcv).i(nscal).i(ncast).i(ncor1).i(ncor2).i(nmin).f(r.r1).f(r.r2);
  return write_record(layout, v.view());
}

std::string legislator_summary(long long nuniq, long long nge5, long long nge6, long long nge7,
                               long long nvtot, std::span<const ext, 4> sll) {
  // The slash takes no value: five integers fill the first line and the four sums the second.
  static const Layout layout("(' UNIQUE LEGISLATORS',4I6,I9,/,19X,4F15.3)");
  RecordValues v;
  v.i(nuniq).i(nge5).i(nge6).i(nge7).i(nvtot);
  for (ext s : sll) v.f(s);
  return write_record(layout, v.view());
}

std::string totals_line(long long nvtot, ext sla, ext slb) {
  static const Layout layout("(I9,4F15.3)");
  RecordValues v;
  v.i(nvtot).f(sla).f(slb);
  return write_record(layout, v.view());
}

std::string start_time_line(int hour, int minute, int second, int hundredth) {
  // I2.2 pads with a zero, so minute 5 prints as 05.
  static const Layout layout("(22X,4(I2.2,'.'))");
  RecordValues v;
  v.i(hour).i(minute).i(second).i(hundredth);
  return write_record(layout, v.view());
}

std::string end_time_line(int hour, int minute, int second, int hundredth) {
  static const Layout layout("(' ELAPSED TIME OF JOB  ',4(I2.2,'.'))");
  RecordValues v;
  // These are printed as given; no start time is subtracted here.
  v.i(hour).i(minute).i(second).i(hundredth);
  return write_record(layout, v.view());
}

}  // namespace kestal
