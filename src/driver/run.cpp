#include "control/control.hpp"
#include "driver/driver.hpp"
#include "driver/phases.hpp"
#include "input/input.hpp"
#include "likelihood/likelihood.hpp"
#include "progress/phase_sizes.hpp"
#include "progress/progress.hpp"
#include "report/report.hpp"
#include "store/store.hpp"
#include "tidy/tidy.hpp"

namespace kestal {

void weights_phase() {
  real loglik = 0;
  WorkVector work{};
  const auto weights = [] { return std::span<const real>(&st.wv[1], static_cast<std::size_t>(st.ns + 1)); };
  if (st.ns >= 2) {
    wint(loglik, work, st.nfirst, st.nlast, st.tab);
    files.log.line(weights_line(weights()));
  }
  sigmas(loglik, work, st.nfirst, st.nlast, st.tab);
  files.log.line(weights_line(weights()));
}

void run_passes(TidyCollector* tidy, Progress* progress) {
  const auto weights = [] { return std::span<const real>(&st.wv[1], static_cast<std::size_t>(st.ns + 1)); };
  if (progress) progress->set_passes(st.npass1, st.npass2);
  for (int pass = st.npass1; pass <= st.npass2; ++pass) {
    if (tidy) tidy->begin_pass(pass, st.nrctot, st.nuid);
    if (progress) progress->begin_phase(pass, "weights", 0);
    weights_phase();
    real loglik = 0;
    WorkVector work{};
    PlogFit fit;
    if (tidy) {
      plog(loglik, work, st.nfirst, st.nlast, st.tab, &fit, false);  // fit at the weights found, no report
      tidy->add_fit("weights", fit, weights());
    }
    if (progress) progress->begin_phase(pass, "roll calls", rollcalls_in_range(st));
    rollcall_phase(pass, tidy, progress);
    plog(loglik, work, st.nfirst, st.nlast, st.tab, &fit);  // fit after the roll calls
    if (tidy) tidy->add_fit("rollcalls", fit, weights());
    flush_all();
    if (progress) progress->begin_phase(pass, "legislators", legislators_in_range(st));
    legislator_phase(tidy, progress);
    plog(loglik, work, st.nfirst, st.nlast, st.tab, &fit);  // fit after the legislators
    if (tidy) tidy->add_fit("legislators", fit, weights());
    legislator_results();
    // A run interrupted later keeps every finished half-pass on disk.
    flush_all();
    if (tidy) write_tidy_csv(st, *tidy, ".");
  }
  if (progress) progress->finish();
}

int run_program(const RunOptions& options) {
  InputFiles in;
  Clock start;
  startup(in, start);
  init_store();
  load_all(in);
  flush_all();
  TidyCollector tidy;
  Progress progress = Progress::on_stderr(!options.quiet);
  run_passes(&tidy, &progress);
  const Clock end = gettim();
  const std::string l1 = start_time_line(start.hour, start.minute, start.second, start.hundredth);
  const std::string l2 = end_time_line(end.hour, end.minute, end.second, end.hundredth);
  files.console.line(l1);
  files.console.line(l2);
  files.log.line(l1);
  files.log.line(l2);
  flush_all();
  return 0;
}

}  // namespace kestal
