// The merge: the replicates of one seed and one setting, in replicate order,
// whatever order they ran in, into the spread of every estimate.
//
// For each estimate: the standard deviation over the replicates that
// estimated it (denominator n - 1, in double, summed in replicate order) and
// the 2.5 % and 97.5 % percentiles, by linear interpolation between the
// order statistics: with the n values sorted, x(1) <= ... <= x(n), the
// p-percentile is x(h) + (h - floor h)(x(floor h + 1) - x(floor h)) at
// h = 1 + (n - 1) p (R's quantile type 7, numpy's default "linear"); with
// --interval also its bias and the intervals of the other kinds
// (intervals.hpp), in columns after the default ones. And the parties'
// statistics (parties_stats.hpp) when the run has two parties.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

#include "bootstrap/bootstrap.hpp"
#include "bootstrap/intervals.hpp"
#include "bootstrap/parties_stats.hpp"
#include "bootstrap/replicate_file.hpp"
#include "records/atomic_output.hpp"
#include "records/interrupt.hpp"
#include "records/records.hpp"
#include "results/schema.hpp"
#include "store/arrays.hpp"
#include "tidy/tidy.hpp"

namespace kestal::boot {

namespace {

namespace fs = std::filesystem;

// NaN stands for a missing number all through the merge, so no separate flag travels with a value:
// spread_of drops whatever is not finite.
constexpr real kNa = std::numeric_limits<real>::quiet_NaN();

// Text that is not a number to its very end counts as missing and does not stop the merge: "1.5"
// gives 1.5, "1.5x" and "NA" give NaN.
real to_real(const std::string& s) {
  if (s == "NA") return kNa;
  char* end = nullptr;
  const real v = std::strtof(s.c_str(), &end);
  // Empty text needs its own test: strtof converts nothing and leaves end on the terminator, so
  // *end alone would let it through as 0.
  if (s.empty() || *end != '\0') return kNa;
  return v;
}

// One replicate's numbers.
struct Numbers {
  bool ok = false;         // estimated (status 0)
  std::vector<real> x;     // row r, dimension d at 2r + d; NaN when the row was not estimated
  std::vector<real> coef;  // path p, value k at 8p + k (by the run's paths); NaN when absent
  std::vector<real> rc;    // roll call j, value k at 4j + k; NaN when not estimated
  real weight2 = kNa, beta = kNa;
};

// The statistics of value `i` of `field` over the replicates that estimated
// something, and over the aligned ones when there are (`aligned` empty: none).
ValueStats gather(double est, const std::vector<Numbers>& reps, const std::vector<Aligned>& aligned,
                  std::vector<real> Numbers::*field, std::vector<double> Aligned::*aligned_field,
                  std::size_t i) {
  std::vector<double> v, a;
  v.reserve(reps.size());
  for (std::size_t k = 0; k < reps.size(); ++k) {
    if (!reps[k].ok) continue;
    v.push_back(static_cast<double>((reps[k].*field)[i]));
    if (!aligned.empty()) a.push_back((aligned[k].*aligned_field)[i]);
  }
  return value_stats(est, v, a);
}

// The same of a weight: the alignment maps the positions and leaves the
// weights as they are, so their aligned values are their values.
ValueStats gather(double est, const std::vector<Numbers>& reps, real Numbers::*field) {
  std::vector<double> v;
  v.reserve(reps.size());
  for (const Numbers& n : reps)
    if (n.ok) v.push_back(static_cast<double>(n.*field));
  return value_stats(est, v, v);
}

// The replicate numbers present in DIR/bootstrap, ascending.
std::vector<int> present(const fs::path& boot) {
  std::vector<int> ks;
  std::error_code ec;
  if (!fs::is_directory(boot, ec)) return ks;
  for (const auto& e : fs::directory_iterator(boot, ec)) {
    const std::string n = e.path().filename().string();
    // The prefix test also passes over the hidden .work- and .replicate- directories of replicates
    // still running.
    if (n.rfind("replicate-", 0) != 0 || !e.is_directory()) continue;
    const std::string digits = n.substr(10);
    // Seven digits fit an int. Refusing a leading zero shuts out replicate-0 and spellings such as
    // replicate-007, so one number cannot turn up under two names.
    if (digits.empty() || digits.size() > 7 || digits.find_first_not_of("0123456789") != std::string::npos ||
        digits[0] == '0')
      continue;
    ks.push_back(std::atoi(digits.c_str()));
  }
  // Directory entries come in no set order, while the caller takes the last number as the highest
  // and walks the list upwards.
  std::sort(ks.begin(), ks.end());
  return ks;
}

}  // namespace

int merge_replicates(const FittedRun& run, int replicates, const MergeOptions& opt) {
  const fs::path boot = run.dir / "bootstrap";
  const PartyStats parties(run.fitted, run.control.ns);
  if (opt.parties) require_parties(run);
  const std::vector<int> ks = present(boot);
  if (ks.empty()) fail(boot.string() + " holds no replicate: nothing to merge");
  const int last = replicates > 0 ? replicates : ks.back();
  for (int k = 1, i = 0; k <= last; ++k) {
    while (i < size_of(ks) && at0(ks, i) < k) ++i;
    if (i >= size_of(ks) || at0(ks, i) != k)
      fail("replicate " + std::to_string(k) + " of " + std::to_string(last) + " is missing in " +
           boot.string() + " (run it with --replicate " + std::to_string(k) + ")");
  }
  if (last < 2) fail("only one replicate in " + boot.string() + ": a spread needs at least 2");

  const Fitted& f = run.fitted;
  std::map<std::string, std::size_t> path_index;
  for (std::size_t p = 0; p < f.paths.size(); ++p) path_index[f.paths[p].id] = p;

  std::vector<Numbers> reps(to_size(last));
  ReplicateMeta first;
  std::vector<ReplicateMeta> metas;  // replicate k at k - 1
  int stopped = 0;
  for (int k = 1; k <= last; ++k) {
    ReplicateMeta m;
    ReplicateValues v;
    const fs::path dir = replicate_dir(run.dir, k);
    read_replicate_file(dir, m, v);
    if (m.replicate != k) fail(dir.string() + ": holds replicate " + std::to_string(m.replicate));
    if (m.run != run.fingerprint)
      fail(dir.string() + ": drawn from other results than those in " + run.dir.string() +
           " (the run was estimated again since): remove " + boot.string() + " and run the bootstrap again");
    if (k == 1) first = m;
    if (!m.same_rule(first))
      fail(dir.string() + ": estimated with " + m.rule_text() + "; replicate 1: with " + first.rule_text() +
           ": the replicates of one merge must share one convergence rule (run them again with one "
           "--converge and --accelerate)");
    if (!m.same_setting(first))
      fail(dir.string() + ": " + m.setting_text() + "; replicate 1: " + first.setting_text() +
           ": the replicates of one merge must share one seed and one setting");
    metas.push_back(m);
    Numbers& n = at1(reps, k);
    if (m.status != 0) {
      ++stopped;
      continue;
    }
    if (v.rows.size() != f.rows.size() || v.rollcalls.size() != f.rollcalls.size())
      fail(dir.string() + ": " + std::to_string(v.rows.size()) + " legislator rows and " +
           std::to_string(v.rollcalls.size()) + " roll calls, the run has " + std::to_string(f.rows.size()) +
           " and " + std::to_string(f.rollcalls.size()));
    n.ok = true;
    n.x.resize(2 * v.rows.size(), kNa);
    for (std::size_t r = 0; r < v.rows.size(); ++r)
      if (v.rows[r].estimated)
        for (std::size_t d = 0; d < 2; ++d) n.x[2 * r + d] = to_real(v.rows[r].x[d]);
    n.coef.assign(8 * f.paths.size(), kNa);
    if (v.paths.size() != f.paths.size())
      fail(dir.string() + ": " + std::to_string(v.paths.size()) + " paths, the run has " +
           std::to_string(f.paths.size()));
    for (const ReplicateValues::Path& p : v.paths) {
      const auto it = path_index.find(p.id);
      if (it == path_index.end())
        fail(dir.string() + ": a path of legislator '" + p.id + "', who has none in the run's paths.csv");
      for (std::size_t c = 0; c < 8; ++c) n.coef[8 * it->second + c] = to_real(p.coef[c]);
    }
    n.rc.assign(4 * v.rollcalls.size(), kNa);
    for (std::size_t j = 0; j < v.rollcalls.size(); ++j)
      if (v.rollcalls[j].estimated)
        for (std::size_t c = 0; c < 4; ++c) n.rc[4 * j + c] = to_real(v.rollcalls[j].v[c]);
    n.weight2 = to_real(v.weight2);
    n.beta = to_real(v.beta);
  }
  if (stopped > 0)
    warn(std::to_string(stopped) + " of " + std::to_string(last) +
         " replicates stopped in their estimation and are left out of the spread");

  // The replicates estimated to a verdict that did not reach it: counted
  // and named (all of them in bootstrap_convergence.csv).
  const bool with_rule = !first.converge.empty();
  if (with_rule) {
    std::vector<int> moving;
    for (const ReplicateMeta& m : metas)
      if (m.converged == 0) moving.push_back(m.replicate);
    if (!moving.empty()) {
      constexpr std::size_t kNamed = 20;
      std::string names;
      for (std::size_t i = 0; i < moving.size() && i < kNamed; ++i)
        names += (i > 0 ? ", " : "") + std::to_string(moving[i]);
      if (moving.size() > kNamed) names += " and " + std::to_string(moving.size() - kNamed) + " more";
      warn(std::to_string(moving.size()) + " of " + std::to_string(last) +
           " replicates did not reach the verdict (" + first.rule_text() + ") within " +
           std::to_string(first.passes) + (first.passes == 1 ? " pass" : " passes") + ": replicate" +
           (moving.size() > 1 ? "s " : " ") + names + " (every replicate's verdict in " +
           (run.dir / "bootstrap_convergence.csv").string() + ")");
    }
  }

  // The files are replaced as one set at the end: all of them or none.
  AtomicOutputSet out;
  const auto write_csv = [&out](const fs::path& dir, const std::string& name, const std::string& text) {
    out.add(dir / name).write(text);
  };
  if (with_rule) {
    std::string t = results::header_line(results::file("bootstrap_convergence.csv"), results::Sets{});
    for (const ReplicateMeta& m : metas)
      t += std::to_string(m.replicate) + "," + std::to_string(m.status) + "," +
           (m.converged < 0 ? std::string("NA") : std::to_string(m.converged)) + "," +
           std::to_string(m.passes_run) + "," + std::to_string(m.extrapolations) + "\n";
    write_csv(run.dir, "bootstrap_convergence.csv", t);
  }
  const int ns = run.control.ns;
  // The aligned replicates, where an interval asks for them.
  std::vector<Aligned> aligned;
  if (opt.needs_aligned()) {
    std::vector<double> est(2 * f.rows.size(), std::nan(""));
    for (std::size_t r = 0; r < f.rows.size(); ++r)
      for (std::size_t d = 0; static_cast<int>(d) < ns && d < 2; ++d)
        est[2 * r + d] = static_cast<double>(f.rows[r].x[d]);
    aligned.resize(reps.size());
    for (std::size_t k = 0; k < reps.size(); ++k)
      if (reps[k].ok) aligned[k] = align_replicate(ns, est, reps[k].x, reps[k].coef, reps[k].rc);
  }
  // The headers from the results schema; the extended columns where the
  // run's results have them, copied from its rows.
  results::Sets sets;
  sets.extended = f.extended;
  const auto head = [&sets](std::string_view file) {
    std::string h = results::header_line(results::file(file), sets);
    h.pop_back();  // the line end: the columns of --interval follow
    return h;
  };
  std::string t = head("bootstrap.csv") + extra_header("dim1_", opt) + extra_header("dim2_", opt) + "\n";
  for (std::size_t r = 0; r < f.rows.size(); ++r) {
    const Fitted::Row& row = f.rows[r];
    std::string line = std::to_string(row.congress) + "," + csv_text(row.id) + "," + csv_text(row.name) +
                       "," + csv_text(row.party);
    std::string extra;
    int n = 0;
    for (std::size_t d = 0; d < 2; ++d) {
      if (static_cast<int>(d) >= ns) {
        line += ",NA,NA,NA,NA";
        extra += extra_columns(ValueStats{}, opt);
        continue;
      }
      const ValueStats s =
          gather(static_cast<double>(row.x[d]), reps, aligned, &Numbers::x, &Aligned::x, 2 * r + d);
      line.append(",").append(csv_real(row.x[d])).append(default_columns(s));
      extra += extra_columns(s, opt);
      if (d == 0) n = s.n;
    }
    t.append(line).append(",").append(std::to_string(n));
    if (f.extended)
      t.append(",")
          .append(row.degree)
          .append(",")
          .append(row.at_bound)
          .append(",")
          .append(csv_text(row.chamber));
    t.append(extra).append("\n");
  }
  write_csv(run.dir, "bootstrap.csv", t);

  t = head("bootstrap_paths.csv");
  for (int d = 1; d <= 2; ++d)
    for (int m = 0; m < 4; ++m)
      t += extra_header("dim" + std::to_string(d) + "_coef" + std::to_string(m) + "_", opt);
  t += "\n";
  for (std::size_t p = 0; p < f.paths.size(); ++p) {
    const Fitted::Path& path = f.paths[p];
    std::string line = csv_text(path.id) + "," + csv_text(path.name) + "," + csv_text(path.party) + "," +
                       std::to_string(path.degree);
    std::string extra;
    int n = 0;
    for (std::size_t c = 0; c < 8; ++c) {
      const real est = path.coef[c / 4][c % 4];
      const ValueStats s =
          gather(static_cast<double>(est), reps, aligned, &Numbers::coef, &Aligned::coef, 8 * p + c);
      line += ',';
      line += csv_real(est);
      if (std::isfinite(est)) {
        line += default_columns(s);
        extra += extra_columns(s, opt);
      } else {
        line += ",NA,NA,NA";
        extra += extra_columns(ValueStats{}, opt);
      }
      if (c == 0) n = s.n;
    }
    t.append(line).append(",").append(std::to_string(n));
    if (f.extended) t.append(",").append(csv_text(path.chamber));
    t.append(extra).append("\n");
  }
  write_csv(run.dir, "bootstrap_paths.csv", t);

  t = head("bootstrap_rollcalls.csv");
  for (const char* c : {"spread1", "midpoint1", "spread2", "midpoint2"})
    t += extra_header(std::string(c) + "_", opt);
  t += "\n";
  for (std::size_t j = 0; j < f.rollcalls.size(); ++j) {
    const Fitted::RollCall& rc = f.rollcalls[j];
    std::string line =
        std::to_string(rc.congress) + "," + std::to_string(rc.number) + "," + std::to_string(rc.position);
    std::string extra;
    int n = 0;
    for (std::size_t c = 0; c < 4; ++c) {
      const std::size_t d = c / 2;
      if (static_cast<int>(d) >= ns) {
        line += ",NA,NA,NA,NA";
        extra += extra_columns(ValueStats{}, opt);
        continue;
      }
      const real est = c % 2 == 0 ? rc.spr[d] : rc.mid[d];
      const ValueStats s =
          gather(static_cast<double>(est), reps, aligned, &Numbers::rc, &Aligned::rc, 4 * j + c);
      line += ',';
      line += csv_real(est);
      line += default_columns(s);
      extra += extra_columns(s, opt);
      if (c == 0) n = s.n;
    }
    t.append(line).append(",").append(std::to_string(n));
    if (f.extended) t.append(",").append(csv_text(rc.chamber));
    t.append(extra).append("\n");
  }
  write_csv(run.dir, "bootstrap_rollcalls.csv", t);

  t = head("bootstrap_weights.csv") + extra_header("", opt) + "\n";
  if (ns == 2) {
    const ValueStats s = gather(static_cast<double>(f.weight2), reps, &Numbers::weight2);
    t += "weight2," + csv_real(f.weight2) + default_columns(s) + "," + std::to_string(s.n) +
         extra_columns(s, opt) + "\n";
  }
  {
    const ValueStats s = gather(static_cast<double>(f.beta), reps, &Numbers::beta);
    t += "beta," + csv_real(f.beta) + default_columns(s) + "," + std::to_string(s.n) + extra_columns(s, opt) +
         "\n";
  }
  write_csv(run.dir, "bootstrap_weights.csv", t);

  // The parties' statistics of every replicate (and aligned replicate).
  const bool with_parties = parties.has_parties();
  if (with_parties) {
    std::vector<std::vector<double>> x(reps.size()), xa(aligned.size());
    for (std::size_t k = 0; k < reps.size(); ++k) {
      if (!reps[k].ok) continue;
      x[k].assign(reps[k].x.begin(), reps[k].x.end());
      if (!aligned.empty()) xa[k] = aligned[k].x;
    }
    write_csv(run.dir, "bootstrap_parties.csv", parties_csv(run, parties, x, xa, opt));
  }
  test_pause("bootstrap-merge");
  stop_if_interrupted();  // a signal before the renames: the earlier set stays
  if (out.commit() != 0) fail(out.error() + " (the earlier bootstrap files are left as they were)");
  if (!with_parties) {
    std::error_code ec;  // the table of an earlier merge is not of these replicates
    fs::remove(run.dir / "bootstrap_parties.csv", ec);
  }
  if (!with_rule) {
    std::error_code ec;  // likewise the verdicts of replicates estimated to one
    fs::remove(run.dir / "bootstrap_convergence.csv", ec);
  }
  return last;
}

}  // namespace kestal::boot
