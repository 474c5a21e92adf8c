// The end of a pass and of a run: the convergence figures, the verdict and
// the run's record.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/phases.hpp"
#include "driver/run_texts.hpp"
#include "likelihood/likelihood.hpp"

namespace kestal {

namespace {

std::filesystem::path run_dir(const Run& run) {
  return run.files.dir.empty() ? std::filesystem::path(".") : std::filesystem::path(run.files.dir);
}

double verdict_tolerance(const Run& run) {
  return run.options.converge > 0 ? run.options.converge : kDefaultTolerance;
}

}  // namespace

void begin_run_record(Run& run) {
  const Store& st = run.st;
  RunRecord& r = run.ends.record;
  r.version = run.options.version;
  r.commit = run.options.commit;
  r.command = run.options.command;
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(run_dir(run), ec);
  r.directory = ec ? run_dir(run).string() : abs.lexically_normal().string();
  if (r.directory.size() > 1 && r.directory.back() == '/') r.directory.pop_back();
  r.threads = run.workers.size();
  r.first_congress = st.nfirst;
  r.last_congress = st.nlast;
  r.dimensions = st.ns;
  r.degree = st.ndeg;
  r.first_pass = st.npass1;
  r.last_pass = st.npass2;
  r.started = utc_now();
  if (run.options.converge > 0) r.converge_tolerance = run.options.converge;
  r.verdict_tolerance = verdict_tolerance(run);
  r.acceleration = acceleration_text(run.options);
  if (run.options.columns) r.columns = std::string(results::column_choice_name(*run.options.columns));
  write_run_record(run_dir(run), r);
  run.ends.record_started = true;
}

namespace {

std::string figure_text(const char* format, double f) {
  char buf[48];
  std::snprintf(buf, sizeof buf, format, f);
  return buf;
}

}  // namespace

bool end_pass(Run& run, int pass, const LoglikFit& after_legislators) {
  PassEnd& e = run.ends;
  Store& st = run.st;
  e.last = e.track.end_pass(st, pass, after_legislators.loglik, after_legislators.votes);
  run.tidy.set_pass_figures(e.last.loglik_change, e.last.r_previous);
  write_tidy_csv(st, run.tidy, run_dir(run), run.workers);
  run.progress.note(pass_figures_line(e.last, st.npass2));
  e.record.passes_run = pass - st.npass1 + 1;
  const double tol = verdict_tolerance(run);
  Accelerator* acc = e.accelerator ? &*e.accelerator : nullptr;
  StepTaken step;
  e.verdict = judge(e.last, tol);
  const bool stop = run.options.converge > 0 && e.verdict.converged;
  if (acc && !stop) step = acc->end_pass(st, run.workers, pass, after_legislators.loglik);
  if (acc) {
    e.record.extra_evaluations += step.evaluations;
    if (step.accepted) {
      ++e.record.extrapolations;
      e.track.restart_from(st, step.loglik);
      run.progress.note("  extrapolated: " + figure_text("%g", step.factor) + " passes' drift, loglik " +
                        figure_text("%.3f", static_cast<double>(step.loglik)));
    }
  }
  e.record.still_moving = e.verdict.drifting;
  write_run_record(run_dir(run), e.record);
  return stop;
}

void end_run_record(Run& run, const std::string& status, int exit_status, const std::string& message) {
  PassEnd& e = run.ends;
  if (!e.record_started) return;  // a run that could not start leaves any earlier record
  RunRecord& r = e.record;
  r.ended = utc_now();
  r.status = status;
  r.exit_status = exit_status;
  r.message = message;
  if (status == "finished") r.converged = r.passes_run > 0 && e.verdict.converged;
  write_run_record(run_dir(run), r);
}

}  // namespace kestal
