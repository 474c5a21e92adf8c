// The end of a pass and of a run: the convergence figures, the verdict and
// the run's record.
#include <filesystem>

#include "driver/phases.hpp"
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
  write_run_record(run_dir(run), r);
  run.ends.record_started = true;
}

bool end_pass(Run& run, int pass, const LoglikFit& after_legislators) {
  PassEnd& e = run.ends;
  e.last = e.track.end_pass(run.st, pass, after_legislators.loglik);
  run.tidy.set_pass_figures(e.last.loglik_change, e.last.r_previous);
  write_tidy_csv(run.st, run.tidy, run_dir(run), run.workers);
  run.progress.note(pass_figures_line(e.last, run.st.npass2));
  e.record.passes_run = pass - run.st.npass1 + 1;
  const bool stop = run.options.converge > 0 && meets_rule(e.last, run.options.converge);
  write_run_record(run_dir(run), e.record);
  return stop;
}

void end_run_record(Run& run, const std::string& status, int exit_status) {
  PassEnd& e = run.ends;
  if (!e.record_started) return;  // a run that could not start leaves any earlier record
  RunRecord& r = e.record;
  r.ended = utc_now();
  r.status = status;
  r.exit_status = exit_status;
  if (status == "finished") r.converged = r.passes_run > 0 && meets_rule(e.last, r.verdict_tolerance);
  write_run_record(run_dir(run), r);
}

}  // namespace kestal
