#include "control/control.hpp"
#include "driver/driver.hpp"
#include "driver/phases.hpp"
#include "input/input.hpp"
#include "likelihood/likelihood.hpp"
#include "report/report.hpp"
#include "store/store.hpp"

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

void run_passes() {
  for (int pass = st.npass1; pass <= st.npass2; ++pass) {
    weights_phase();
    rollcall_phase(pass);
    real loglik = 0;
    WorkVector work{};
    plog(loglik, work, st.nfirst, st.nlast, st.tab);  // fit after the roll calls
    flush_all();
    legislator_phase();
    plog(loglik, work, st.nfirst, st.nlast, st.tab);  // fit after the legislators
    legislator_results();
    // A run interrupted later keeps every finished half-pass on disk.
    flush_all();
  }
}

int run_program() {
  InputFiles in;
  Clock start;
  startup(in, start);
  init_store();
  load_all(in);
  create_result_files(in);
  flush_all();
  run_passes();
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
