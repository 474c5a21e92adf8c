// The `bootstrap` command: replicates on every core of this machine (or one
// replicate, for a job array), and the merge.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "bootstrap/bootstrap.hpp"
#include "bootstrap/replicate_file.hpp"
#include "cli/command.hpp"
#include "driver/run_texts.hpp"
#include "parallel/workers.hpp"
#include "progress/progress.hpp"
#include "records/interrupt.hpp"
#include "records/records.hpp"
#include "records/run_lock.hpp"
#include "store/arrays.hpp"

namespace kestal {

namespace {

namespace fs = std::filesystem;
using boot::Settings;

struct BootstrapArgs {
  std::string dir = ".";
  int replicates = 0;
  int replicate = 0;
  bool merge = false;
  std::string start = "original";
  std::vector<std::string> intervals;  // --interval KIND,...
  bool parties = false;
  RunTexts rule;                           // --converge [T], --accelerate [METHODS]
  std::optional<std::string> env_threads;  // KESTAL_THREADS as main read it
  bool converge_given = false, accelerate_given = false;
  Settings s;
  boot::MergeOptions merge_options;
};

// Progress of the replicates on standard error:
//   bootstrap 12/200  elapsed 01:05  left ~03:05
// from the first finished replicate on, at most one line a second on a
// terminal (rewritten in place), one every 10 seconds elsewhere, and the last
// one always. The time left is the mean time of the replicates finished
// (each from its own start, not from the command's) times the replicates
// still to finish, shared by those that run at once.
class BootProgress {
 public:
  BootProgress(bool enabled, int total)
      : enabled_(enabled),
        terminal_(isatty(2) == 1),
        total_(total),
        start_(std::chrono::steady_clock::now()) {}
  // Replicate n (in order of finishing) took `seconds`; `concurrent`
  // replicates run at once.
  void done(int n, double seconds, int concurrent) {
    if (!enabled_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    replicate_seconds_ += seconds;
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double gap = terminal_ ? 1.0 : 10.0;
    if (n < total_ && elapsed - last_ < gap) return;
    last_ = elapsed;
    std::string line = "bootstrap " + std::to_string(n) + "/" + std::to_string(total_) + "  elapsed " +
                       Progress::clock_text(elapsed);
    if (n < total_)
      line += "  left ~" + Progress::clock_text(replicate_seconds_ / n * (total_ - n) /
                                                std::max(1, std::min(concurrent, total_ - n)));
    if (terminal_)
      std::fprintf(stderr, "\r%s\033[K%s", line.c_str(), n == total_ ? "\n" : "");
    else
      std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }

 private:
  bool enabled_, terminal_;
  int total_;
  std::chrono::steady_clock::time_point start_;
  double last_ = -1e9;
  double replicate_seconds_ = 0;  // the finished replicates' own times, summed
  std::mutex mutex_;
};

int thread_total(int asked, const std::optional<std::string>& env_threads) {
  if (asked > 0) return asked;
  std::string error;
  const int n = default_thread_count(env_threads, &error);
  if (!error.empty()) warn(error + "; using " + std::to_string(n));
  return n;
}

// The setting a replicate of this command is drawn and estimated with.
boot::ReplicateMeta wanted_setting(const boot::FittedRun& run, const Settings& s) {
  boot::ReplicateMeta m;
  m.seed = s.seed;
  m.run = run.fingerprint;
  m.passes = s.passes > 0 ? s.passes : run.control.npass2 - run.control.npass1 + 1;
  m.start = s.fitted ? "fitted" : "original";
  if (s.converge > 0) {
    m.converge = tolerance_text(s.converge);
    m.accelerate = s.accelerate;
  }
  return m;
}

// Replicate k is present, whole, and of this seed and setting: a bootstrap
// run again (after a signal, a failure) leaves it as it is.
bool already_there(const boot::FittedRun& run, const boot::ReplicateMeta& wanted, int k) {
  const fs::path dir = boot::replicate_dir(run.dir, k);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return false;
  try {
    boot::ReplicateMeta m;
    boot::ReplicateValues v;
    boot::read_replicate_file(dir, m, v);
    return m.replicate == k && m.same_setting(wanted);
  } catch (const Stop&) {
    return false;  // not whole: run again
  }
}

// Every replicate 1..R missing on the threads. A replicate runs fastest per
// thread on one thread, so full rounds of as many replicates as there are
// threads run first, one thread each; the last ones (fewer than the
// threads) then share the threads instead of leaving most of them idle. The
// replicates' files do not depend on it.
int run_all(const boot::FittedRun& run, const BootstrapArgs& a) {
  const boot::ReplicateMeta wanted = wanted_setting(run, a.s);
  std::vector<int> todo;
  for (int k = 1; k <= a.replicates; ++k)
    if (!already_there(run, wanted, k)) todo.push_back(k);
  const int present = a.replicates - size_of(todo);
  if (present > 0 && !a.s.quiet)
    std::fprintf(stderr, "bootstrap: %d of %d replicates (seed %lld) already in %s; running the other %d\n",
                 present, a.replicates, a.s.seed, (run.dir / "bootstrap").c_str(), size_of(todo));
  const std::vector<std::string> legvotes = boot::read_lines_kept(run.dir / run.control.names[5]);
  const std::vector<std::string> rcvotes = boot::read_lines_kept(run.dir / run.control.names[6]);
  const int threads = thread_total(a.s.threads, a.env_threads);
  BootProgress progress(!a.s.quiet && !todo.empty(), size_of(todo));
  std::atomic<int> finished{0}, stopped{0}, whole{0};
  std::atomic<bool> failed{false};
  std::mutex errors_mutex;
  std::vector<std::string> errors;
  std::map<std::string, int> warnings;  // message -> replicates that gave it
  // Replicates todo[first..last), `concurrent` at once with `per` threads each.
  const auto batch = [&](int first, int last, int concurrent, int per) {
    std::atomic<int> next{first};
    const auto worker = [&] {
      for (int i = next++; i < last && !failed && interrupt_signal() == 0; i = next++) {
        const int k = at0(todo, i);
        const auto began = std::chrono::steady_clock::now();
        std::vector<std::string> held;
        bool done = false;
        try {
          if (boot::run_replicate(run, a.s, k, per, legvotes, rcvotes, held) != 0) ++stopped;
          done = true;
          ++whole;
        } catch (const Stop& s) {
          if (s.kind != Stop::kInterrupted) {
            const std::lock_guard<std::mutex> lock(errors_mutex);
            errors.push_back(s.message);
            failed = true;  // no new replicates after a failure
          }
        }
        {
          const std::lock_guard<std::mutex> lock(errors_mutex);
          for (const std::string& w : held) ++warnings[w];
        }
        if (done)
          progress.done(++finished,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(),
                        concurrent);
      }
    };
    std::vector<std::thread> team;
    team.reserve(to_size(concurrent));
    for (int t = 0; t < concurrent; ++t) team.emplace_back(worker);
    for (std::thread& t : team) t.join();
  };
  const int count = size_of(todo);
  const int tail = count % threads;
  const int full = count - tail;
  if (full > 0) batch(0, full, threads, 1);
  if (tail > 0 && !failed && interrupt_signal() == 0) batch(full, count, tail, threads / tail);
  // Each replicate's estimation warns as the run did; once is enough.
  for (const auto& [message, n] : warnings)
    warn("(" + std::to_string(n) + " of " + std::to_string(a.replicates) + " replicates) " + message);
  const auto whole_text = [&] {
    return std::to_string(present + whole) + " of " + std::to_string(a.replicates) +
           " replicates are whole in " + (run.dir / "bootstrap").string();
  };
  if (!errors.empty())
    fail(errors.front() + "; " + whole_text() +
         ", nothing merged (the same command again runs the missing ones)");
  if (interrupt_signal() != 0) {
    std::fprintf(stderr,
                 "kestal: bootstrap: %s, the interrupted ones discarded, nothing merged; the same command "
                 "again runs the missing ones\n",
                 whole_text().c_str());
    stop_if_interrupted();
  }
  boot::merge_replicates(run, a.replicates, a.merge_options);
  if (!a.s.quiet)
    std::fprintf(stderr, "bootstrap: %d replicates (seed %lld) merged into %s\n", a.replicates, a.s.seed,
                 (run.dir / "bootstrap.csv").c_str());
  return 0;
}

int run_bootstrap_command(BootstrapArgs& a) {
  a.s.fitted = a.start == "fitted";
  a.merge_options.extended = !a.intervals.empty();
  for (const std::string& k : a.intervals) a.merge_options.kinds.push_back(boot::parse_interval_kind(k));
  a.merge_options.parties = a.parties;
  // A signal stops the bootstrap at its next safe point: between two
  // replicates, inside a replicate's estimation, before the merge's renames.
  const InterruptHandling interrupts;
  // A run's directory holds one writer at a time: a run, an import or a
  // whole bootstrap alone; the replicates of a job array together.
  const RunLock lock(a.dir, a.replicate > 0 ? RunLock::kShared : RunLock::kAlone);
  const boot::FittedRun run = boot::read_fitted_run(a.dir);
  if (a.parties) boot::require_parties(run);
  boot::choose_convergence(run, a.s, a.rule.converge, a.converge_given, a.rule.accelerate,
                           a.accelerate_given);
  if (a.replicate > 0) {
    const std::vector<std::string> legvotes = boot::read_lines_kept(run.dir / run.control.names[5]);
    const std::vector<std::string> rcvotes = boot::read_lines_kept(run.dir / run.control.names[6]);
    std::vector<std::string> held;
    const int status = boot::run_replicate(run, a.s, a.replicate, thread_total(a.s.threads, a.env_threads),
                                           legvotes, rcvotes, held);
    for (const std::string& w : held) warn("replicate " + std::to_string(a.replicate) + ": " + w);
    if (status != 0)
      warn("replicate " + std::to_string(a.replicate) +
           ": the estimation stopped; the replicate is kept without estimates");
    return 0;
  }
  if (a.merge) {
    const int n = boot::merge_replicates(run, a.replicates, a.merge_options);
    if (!a.s.quiet)
      std::fprintf(stderr, "bootstrap: %d replicates merged into %s\n", n,
                   (run.dir / "bootstrap.csv").c_str());
    return 0;
  }
  return run_all(run, a);
}

}  // namespace

CommandRun add_bootstrap_command(CLI::App& app) {
  auto a = std::make_shared<BootstrapArgs>();
  CLI::App* cmd = app.add_subcommand(
      "bootstrap",
      "Parametric bootstrap of the finished run in DIR: vote matrices drawn from the fitted model, each "
      "re-estimated as the run was; writes DIR/bootstrap.csv, bootstrap_paths.csv, bootstrap_rollcalls.csv, "
      "bootstrap_weights.csv and, when the run has two parties, bootstrap_parties.csv");
  cmd->add_option("DIR", a->dir, "directory of the finished run (default: the current directory)");
  CLI::Option* reps = cmd->add_option("--replicates", a->replicates,
                                      "replicates to run here and merge (at least 2); with --merge: the "
                                      "replicates 1..R that must be present")
                          ->check(CLI::Range(2, boot::kMaxReplicates));
  CLI::Option* one =
      cmd->add_option("--replicate", a->replicate, "run replicate K only (one task of a job array)")
          ->check(CLI::Range(1, boot::kMaxReplicates));
  CLI::Option* merge = cmd->add_flag("--merge", a->merge, "merge the replicates present in DIR/bootstrap");
  one->excludes(reps);
  one->excludes(merge);
  std::string kinds;
  for (const IntervalKind k : kIntervalKinds) {
    if (!kinds.empty()) kinds += ", ";
    kinds += interval_kind_name(k);
  }
  CLI::Option* interval =
      cmd->add_option("--interval", a->intervals,
                      "at the merge: the bias (replicates' mean - estimate) of every value, and the interval "
                      "of each KIND (" +
                          kinds +
                          ") in columns of its own, e.g. dim1_basic_lo; the default columns (dim1_lo, "
                          "dim1_hi) stay the " +
                          std::string(interval_kind_name(kDefaultInterval)) + " interval")
          ->delimiter(',')
          ->type_name("KIND,...");
  CLI::Option* parties = cmd->add_flag(
      "--parties", a->parties,
      "at the merge: require bootstrap_parties.csv (written whenever the run has two parties); a run without "
      "parties stops");
  one->excludes(interval);
  one->excludes(parties);
  cmd->add_option("--seed", a->s.seed, "seed of the draws (1-2147483647; default 1)")
      ->check(CLI::Range(1LL, boot::kMaxSeed));
  cmd->add_option("--threads", a->s.threads,
                  "threads in all (default: KESTAL_THREADS, else every processor the run may use)")
      ->check(CLI::Range(0, 4096));
  cmd->add_option("--passes", a->s.passes,
                  "passes of each replicate (default: the run's; with a convergence rule, the maximum)")
      ->check(CLI::Range(1, 1000));
  cmd->add_option("--start", a->start,
                  "original: each replicate starts from the run's start files (default); fitted: from the "
                  "fitted values (fewer passes, but each replicate stays near the fit: narrower intervals, a "
                  "quick look rather than intervals to publish)")
      ->check(CLI::IsMember({"original", "fitted"}));
  CLI::Option* converge =
      cmd->add_option(
             "--converge", a->rule.converge,
             "estimate every replicate to the verdict at tolerance T, as `kestal run --converge[=T]` "
             "(default " +
                 tolerance_text(kDefaultTolerance) +
                 " without a value; the passes stay the maximum); without it the replicates keep the "
                 "run's rule (run.json), --converge and --accelerate included")
          ->expected(0, 1)
          ->type_name("[T]");
  CLI::Option* accelerate = cmd->add_option("--accelerate", a->rule.accelerate,
                                            "with --converge: the replicates' extrapolation, as `kestal run "
                                            "--accelerate[=METHODS]` (default " +
                                                std::string(kDefaultAcceleration) + ")")
                                ->expected(0, 1)
                                ->type_name("[METHODS]");
  merge->excludes(converge);
  merge->excludes(accelerate);
  cmd->add_flag("--keep", a->s.keep, "keep each replicate's whole run in DIR/bootstrap/replicate-K/run");
  cmd->add_flag("-q,--quiet", a->s.quiet, "no progress lines on standard error");
  return [cmd, reps, one, merge, converge, accelerate, a](const Invocation& line) {
    a->env_threads = line.env.threads;
    a->converge_given = converge->count() > 0;
    a->accelerate_given = accelerate->count() > 0;
    if (reps->count() == 0 && one->count() == 0 && merge->count() == 0) {
      // A usage error, said as the parser says one: the message, then the command's help.
      std::string help = cmd->help();
      if (!help.empty() && help.back() == '\n') help.pop_back();
      fail("bootstrap: give --replicates R, --replicate K or --merge\n\n" + help);
    }
    return run_bootstrap_command(*a);
  };
}

}  // namespace kestal
