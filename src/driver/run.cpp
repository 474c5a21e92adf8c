#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "control/control.hpp"
#include "driver/driver.hpp"
#include "driver/phase_times.hpp"
#include "driver/phases.hpp"
#include "input/input.hpp"
#include "likelihood/likelihood.hpp"
#include "progress/phase_sizes.hpp"
#include "records/interrupt.hpp"
#include "records/run_lock.hpp"
#include "report/report.hpp"
#include "store/arrays.hpp"
#include "store/store.hpp"

namespace kestal {

namespace {

int thread_count(const RunOptions& options) {
  return options.threads > 0 ? options.threads : processor_count();
}

}  // namespace

Run::Run(const RunOptions& opt)
    : options(opt), workers(thread_count(opt)), progress(!opt.quiet, stderr, isatty(2) == 1) {
  files.dir = opt.dir;
  files.warn = WarningSink(opt.warnings);
  files.console.set_warnings(files.warn);
  tidy.set_columns(opt.columns.value_or(results::ColumnChoice::kStandard));
  if (!opt.console.empty() && !files.console.open(opt.console, "the console file"))
    files.warn("cannot create " + opt.console + "; the console goes to standard output");
}

namespace {

// The weights a search found, and the rows of its last evaluation, into the
// store.
void store_found(Store& st, const WeightsFound& found) {
  for (int d = 1; d <= st.ns + 1; ++d) st.w(d) = at1(found.w, d);
  found.last.store_into(st);
}

}  // namespace

void weights_phase(Run& run) {
  Store& st = run.st;
  const auto weights = [&st] { return st.weights(); };
  const SearchObserver report{
      [&](const LoglikFit& fit, std::span<const real> w) { write_fit_records(run.files, fit, w); },
      [&](ext best, ext trial) { run.files.console.line(weight_step_record(best, trial)); },
      run.options.refine_weights};
  if (st.ns >= 2) {
    store_found(st, search_weight2(loglik_data(st), st.weights(), run.workers, report));
    run.files.log.line(weights_line(weights()));
  }
  store_found(st, search_beta(loglik_data(st), st.weights(), run.workers, report));
  run.files.log.line(weights_line(weights()));
}

void run_passes(Run& run) {
  Store& st = run.st;
  TidyCollector& tidy = run.tidy;
  Progress& progress = run.progress;
  const auto weights = [&st] { return st.weights(); };
  const auto evaluate = [&](bool report) {
    LoglikFit fit = total_loglik(loglik_data(st), st.weights(), run.workers);
    fit.store_into(st);
    if (report) write_fit_records(run.files, fit, weights());
    return fit;
  };
  progress.set_passes(st.npass1, st.npass2);
  if (run.options.accelerate != Acceleration::kNone) run.ends.accelerator.emplace(run.options.accelerate, st);
  PhaseTimes times;
  for (int pass = st.npass1; pass <= st.npass2; ++pass) {
    test_pause("pass-" + std::to_string(pass));
    stop_if_interrupted();
    if (run.ends.accelerator) run.ends.accelerator->begin_pass(st);
    tidy.begin_pass(pass, st.nrctot, st.nuid());
    progress.begin_phase(pass, "weights", 0);
    times.begin(pass, "weights");
    weights_phase(run);
    tidy.add_fit("weights", evaluate(false), weights());  // the fit at the weights found, not reported
    stop_if_interrupted();
    test_pause("rollcalls-" + std::to_string(pass));  // the first roll call's item sees a signal sent here
    progress.begin_phase(pass, "roll calls", rollcalls_in_range(st));
    times.begin(pass, "rollcalls");
    rollcall_phase(run, pass);
    tidy.add_fit("rollcalls", evaluate(true), weights());  // fit after the roll calls
    run.files.flush_all();
    stop_if_interrupted();
    progress.begin_phase(pass, "legislators", legislators_in_range(st));
    times.begin(pass, "legislators");
    const long long nvtot = legislator_phase(run);
    const LoglikFit after = evaluate(true);
    tidy.add_fit("legislators", after, weights());  // fit after the legislators
    times.begin(pass, "results");
    legislator_results(run, nvtot);
    // A run interrupted later keeps every finished half-pass on disk.
    run.files.flush_all();
    {
      const SignalsHeld hold;  // the four CSV files of one pass, renamed together
      times.begin(pass, "pass-end");
      const bool stop = end_pass(run, pass, after);
      times.end();
      if (stop) break;
    }
  }
}

namespace {

void run_all(Run& run) {
  Store& st = run.st;
  Files& files = run.files;
  InputFiles in;
  Clock start;
  startup(st, files, in, start);
  init_store(st);
  build_normal_tables(st.tab);
  load_all(st, files, in);
  // Names, states and party names for the CSV results, when import wrote them.
  run.tidy.members().load(files.dir.empty() ? std::filesystem::path("members.csv")
                                            : std::filesystem::path(files.dir) / "members.csv");
  // And the roll calls' descriptions, when import was given a roll-call table.
  run.tidy.descriptions().load(files.dir.empty() ? std::filesystem::path("rollcall_info.csv")
                                                 : std::filesystem::path(files.dir) / "rollcall_info.csv");
  create_result_files(files, in);
  files.flush_all();
  begin_run_record(run);
  run_passes(run);
  const Clock end = gettim();
  const std::string l1 = start_time_line(start.hour, start.minute, start.second, start.hundredth);
  const std::string l2 = end_time_line(end.hour, end.minute, end.second, end.hundredth);
  files.console.line(l1);
  files.console.line(l2);
  files.log.line(l1);
  files.log.line(l2);
  files.close_all();
  const RunRecord& r = run.ends.record;
  run.progress.finish(r.passes_run, r.passes_run > 0
                                        ? verdict_text(run.ends.verdict, run.ends.last, r.verdict_tolerance)
                                        : "");
  end_run_record(run, "finished", 0, "");
}

}  // namespace

int run_program(const RunOptions& options) {
  const InterruptHandling interrupts;
  Run run(options);
  std::optional<RunLock> lock;  // held until the run's last file is written
  try {
    lock.emplace(options.dir, RunLock::kAlone, run.files.warn);
    try {
      run_all(run);
      return 0;
    } catch (const std::bad_alloc&) {
      fail("out of memory (the run needs more than the system gives it)");
    }
  } catch (Stop& s) {
    name_weights(s, run.st);
    const int status = finish_stopped(s, run.files);
    try {
      end_run_record(run, s.kind == Stop::kInterrupted ? "interrupted" : "stopped", status, stop_text(s));
    } catch (const Stop& e) {
      std::fprintf(stderr, "kestal: %s\n", e.message.c_str());
    }
    return status;
  }
}

}  // namespace kestal
