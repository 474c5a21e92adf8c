// Records of one whole-matrix evaluation and the weight searches' console
// trace.
#include "records/layout.hpp"
#include "records/run_files.hpp"
#include "records/stop.hpp"
#include "report/record_values.hpp"
#include "report/report.hpp"
#include "store/arrays.hpp"

namespace kestal {

using report_detail::RecordValues;

namespace {

// Shared by the totals and trace records; write_record ends the line after the last value, so
// unused fields leave no blanks.
const Layout& totals_layout() {
  static const Layout layout("(I10,11F20.3)");
  return layout;
}

}  // namespace

std::string fit_totals_record(const LoglikFit& fit) {
  RecordValues v;
  v.i(fit.votes).f(static_cast<ext>(fit.lp_sum)).f(fit.loglik);
  return write_record(totals_layout(), v.view());
}

// Proportion and gmp take two of the ten F8.5 fields, so w may hold at most eight weights; with a
// ninth write_record aborts.
std::string fit_log_record(const LoglikFit& fit, std::span<const real> w) {
  static const Layout layout("(' LOG-L',2I10,10F8.5)");
  RecordValues v;
  v.i(fit.votes).i(fit.correct).f(fit.proportion).f(static_cast<ext>(fit.gmp));
  for (real x : w) v.f(static_cast<ext>(x));
  return write_record(layout, v.view());
}

// `half` picks one block of ns + 1 sums: with ns = 2, half 0 reads indices 1 to 3 and half 1 reads
// 4 to 6.
std::string fit_trace_record(const LoglikFit& fit, int ns, int half) {
  RecordValues v;
  v.i(fit.votes).f(fit.loglik);
  for (int m = 1; m <= ns + 1; ++m) v.f(static_cast<ext>(at0(fit.grad_sums, half * (ns + 1) + m)));
  return write_record(totals_layout(), v.view());
}

std::string fit_console_record(const LoglikFit& fit, std::span<const real> w) {
  static const Layout layout("(' LNL',2I10,F15.3,10F8.4)");
  RecordValues v;
  v.i(fit.votes).i(fit.correct).f(fit.loglik).f(fit.proportion).f(static_cast<ext>(fit.gmp));
  for (real x : w) v.f(static_cast<ext>(x));
  return write_record(layout, v.view());
}

// w holds ns + 1 weights, so its size fixes how many sums each trace line takes.
void write_fit_records(Files& files, const LoglikFit& fit, std::span<const real> w) {
  const int ns = size_of(w) - 1;
  files.log.line(fit_totals_record(fit));
  files.log.line(fit_log_record(fit, w));
  // Opened once and then kept open for later fits. If the open fails, the log has already been
  // given this fit's two lines.
  if (!files.grad.is_open() && !files.grad.open(files.path_of("fort.27"), "fort.27"))
    fail("cannot create the gradient trace file fort.27");
  files.grad.line(fit_trace_record(fit, ns, 0));
  files.grad.line(fit_trace_record(fit, ns, 1));
  files.console.line(fit_console_record(fit, w));
}

// Each value is right-aligned in 15 columns: -1234.5 becomes six blanks and -1234.500.
std::string weight_step_record(ext best, ext trial) {
  static const Layout layout("(2F15.3)");
  RecordValues v;
  v.f(best).f(trial);
  return write_record(layout, v.view());
}

}  // namespace kestal
