#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cutting/cutting.hpp"
#include "legislator/legislator.hpp"
#include "legislator/legislator_trials.hpp"
#include "likelihood/likelihood.hpp"
#include "likelihood/unit_circle.hpp"
#include "records/layout.hpp"
#include "records/stop.hpp"
#include "store/arrays.hpp"

namespace kestal {

LegislatorEstimate::LegislatorEstimate() {
  for (auto& m : cov) m.assign(kCovDim, kCovDim, 0.0f);
}

namespace {

constexpr int kMaxIter = 10;      // search iterations per phase
constexpr int kMaxTrials = 25;    // trials per iteration in phase 0 (the constants)
constexpr int kLaterTrials = 10;  // trials per iteration in phases 1-3
static_assert(kLaterTrials <= kMaxTrials && kMaxTrials <= kMaxSortedTrials);

// One call's evaluation context: everything legislator_loglik needs besides the
// coefficients, and the outputs of the last evaluation.
struct Eval {
  const Store& st;
  int id;
  const Basis& tbasis;
  const NormalTables& tab;
  LegislatorEstimate& r;
  LegislatorNotes& notes;
  real L = 0.0f;
  int N = 0;
  Grad lgrad;

  real operator()(const Coef& c, int mdeg) {
    const LegFit f = legislator_loglik(Legislator{&st, id, &tbasis}, c, mdeg, r.rows, lgrad, r.cov);
    L = f.L;
    N = f.N;
    ++r.nevals;
    return gmp(L, N);
  }
  // Every trial point of a line search in one sweep (only L and N are
  // used, as legislator_loglik gives them): keys[t] the geometric mean of trial t;
  // L and N are those of the last trial.
  void trials(const LegTrialCoefs& tc, int mdeg, real* keys) {
    std::array<LegServedRow, kBasisRows> rows;
    const LegVotes v = legislator_votes(st, id, tbasis, mdeg, rows);
    real ll[kMaxTrialPoints];
    const LegTrialSums s = legislator_loglik_trials(v, tc, tab, ll);
    if (s.nan) probit_nan_stop();
    for (int t = 0; t < tc.n; ++t) keys[t] = gmp(ll[t], s.nv);
    L = ll[tc.n - 1];
    N = s.nv;
    r.nevals += tc.n;
  }
};

enum class PhaseEnd { kDone, kDegenerate };

// One coefficient phase m: line searches on row m + 1 of coef. Returns
// kDegenerate when the direction cannot be formed (no vote, or every gradient
// sum of the searched order zero).
PhaseEnd run_phase(int m, int ns, Coef& coef, Eval& eval, bool keep_orders) {
  const int j = m + 1;
  if (m >= 1 && !keep_orders)
    for (int d = 1; d <= ns; ++d) coef(j, d) = 0.0f;
  Coef base = coef;  // lower orders equal coef throughout the phase

  const real trial_spacing = 0.01f;  // 0.0099999998: distance between trials
  const real converged = 0.0001f;    // 0.000099999997: gain of the best trial that ends the search
  const real loss_tol = 0.00001f;    // 0.0000099999997: allowed drop over a phase
  std::array<real, kMaxIter + 1> ghist{};
  std::array<real, kMaxTrials> keys{};
  std::array<std::array<real, kMaxDims + 1>, kMaxTrials + 1> tcoef{};
  real gmp0 = 0.0f;

  for (int iter = 1; iter <= kMaxIter; ++iter) {
    for (int d = 1; d <= ns; ++d) base(j, d) = coef(j, d);
    const real g0 = eval(base, m);
    if (iter == 1) gmp0 = g0;
    if (eval.N == 0) return PhaseEnd::kDegenerate;

    std::array<real, kMaxDims + 1> sdir{};
    ext ss = 0.0;
    for (int d = 1; d <= ns; ++d) {
      at0(sdir, d) = sgl(static_cast<ext>(eval.lgrad(j, d)) / static_cast<ext>(eval.N));
      ss += static_cast<ext>(at0(sdir, d)) * static_cast<ext>(at0(sdir, d));
    }
    const real g = ssqrt(ss);
    if (g == 0.0f) return PhaseEnd::kDegenerate;  // no direction: the step would be infinite
    const ext step = static_cast<ext>(trial_spacing) / static_cast<ext>(g);

    int ntrial = m == 0 ? kMaxTrials : kLaterTrials;
    LegTrialCoefs trials;
    for (int i = 1; i <= ntrial; ++i) {
      const ext s = static_cast<ext>(i - 1) * step;
      for (int d = 1; d <= ns; ++d)
        coef(j, d) = sgl(static_cast<ext>(base(j, d)) - s * static_cast<ext>(at0(sdir, d)));
      bool last = false;
      if (m == 0) {
        // Constants may not leave the unit circle: a trial outside is pulled
        // back onto it and is the last trial of the iteration.
        std::array<real, kMaxDims> c0{};
        for (int d = 1; d <= ns; ++d) at1(c0, d) = coef(1, d);
        if (onto_unit_circle(c0.data(), ns)) {
          for (int d = 1; d <= ns; ++d) coef(1, d) = at1(c0, d);
          last = true;
        }
      }
      for (int jo = 1; jo <= m + 1; ++jo)
        for (int d = 1; d <= ns; ++d) trials.coef[i - 1][jo - 1][d - 1] = coef(jo, d);
      for (int d = 1; d <= ns; ++d) at0(at0(tcoef, i), d) = coef(j, d);
      if (last) {
        ntrial = i;
        break;
      }
    }
    trials.n = ntrial;
    eval.trials(trials, m, keys.data());

    // Best trial: the one the sort leaves in the last place.
    const std::size_t best = to_size(sort_keep_last(keys.data(), ntrial));
    for (int d = 1; d <= ns; ++d) coef(j, d) = base(j, d) = at0(tcoef[best], d);
    at0(ghist, iter) = at1(keys, ntrial);
    if (iter >= 3 && static_cast<ext>(at0(ghist, iter)) - static_cast<ext>(at0(ghist, iter - 1)) <=
                         static_cast<ext>(converged))
      break;
  }

  const real gf = eval(coef, m);
  if (static_cast<ext>(gmp0) - static_cast<ext>(gf) > static_cast<ext>(loss_tol))
    major_error(eval.id, m, eval.notes.lines, ns);
  for (int k = m; k <= 3; ++k) at0(eval.r.lldeg, k) = eval.L;
  return PhaseEnd::kDone;
}

}  // namespace

void major_error(int id, int m, std::vector<std::string>& lines, int copies) {
  static const Layout layout("(' MAJOR ERROR',I6)");
  const std::string line = write_record(layout, {static_cast<long long>(id)});
  if (m >= 1) stop(line);
  for (int d = 1; d <= copies; ++d) lines.push_back(line);
}

void estimate_legislator(const Store& st, int id, LegislatorEstimate& r, LegislatorScratch& scratch,
                         LegislatorNotes& notes, bool keep_orders) {
  notes.lines.clear();
  notes.warnings.clear();
  const int ns = st.ns;
  const int ndeg = st.ndeg;
  const NormalTables& tab = st.tab;
  r.rows.n = 0;
  r.lldeg.fill(0.0f);
  r.nvote = 0;
  r.nevals = 0;
  for (auto& m : r.cov)
    for (int q = 1; q <= 4 * ns; ++q)
      for (int p = 1; p <= 4 * ns; ++p) m(p, q) = 0.0f;

  Basis tbasis;
  const int nserv = time_basis(st, id, tbasis);
  for (std::string& w : start_values(st, id, nserv, tbasis, r.coef, scratch.lapack))
    notes.warnings.push_back(std::move(w));
  const Coef start = r.coef;

  Eval eval{st, id, tbasis, tab, r, notes, 0.0f, 0, Grad{}};
  for (int m = 0; m <= 3; ++m) {
    if (m >= 1 && !(ndeg >= m && nserv >= m + 4)) break;
    if (run_phase(m, ns, r.coef, eval, keep_orders) == PhaseEnd::kDegenerate) {
      // No usable cast vote (N = 0), or a zero search direction (g = 0): the
      // geometric mean and the step are undefined. Keep the start values,
      // evaluate once there so the rows hold them, and report zero
      // log-likelihoods and covariances.
      r.coef = start;
      eval(r.coef, 0);
      r.nvote = eval.N;
      r.lldeg.fill(0.0f);
      for (auto& c : r.cov)
        for (int q = 1; q <= 4 * ns; ++q)
          for (int p = 1; p <= 4 * ns; ++p) c(p, q) = 0.0f;
      return;
    }
  }
  r.nvote = eval.N;

  // The covariances: the outer-product sums replaced by their pseudo-inverse.
  const real cutoff = 0.0001f;  // 0.000099999997: directions the votes do not determine
  for (int m = 0; m <= 3; ++m) {
    if (m != 0 && nserv < m + 4) continue;
    real* cov = at0(r.cov, m).col(1);
    DecompositionStatus status = pseudo_inverse((m + 1) * ns, cov, kCovDim, cutoff, SumOrder::kLastFirst,
                                                "xint", cov, kCovDim, scratch.lapack);
    if (!status.ok()) notes.warnings.push_back(std::move(status.message));
  }
}

}  // namespace kestal
