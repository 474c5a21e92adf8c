// Normal tables, the table lookup, the whole-matrix log-likelihood and the
// weight searches. Short names of the model's description: total_loglik is
// plog, search_beta is sigmas, search_weight2 is wint.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

#include "parallel/workers.hpp"
#include "records/stop.hpp"
#include "store/store.hpp"

namespace kestal {

// ---- Normal tables ----

// Builds st.tab: zcdf, zlogcdf for entries 1..100001, ntab = 50001,
// zscale = 10000. Called once at start-up.
void build_normal_tables(NormalTables& tab);

// Stop for a probit argument that is not a number (it can only come from
// coordinates or weights that are not numbers): the catcher names the
// weights.
[[noreturn]] void probit_nan_stop();

// Completes the message of that stop with the weights of the run (any other
// stop, or one completed already, is left as it is).
void name_weights(Stop& s, const Store& st);
// The same with the weights w(1..ns+1) given (those of a search's trial).
void name_weights(Stop& s, std::span<const real> w);

// The shared table lookup of a probit argument z (extended precision):
// k = trunc(|z * zscale| + 0.5) clamped to ntab - 2; entry ntab + k for
// z >= 0, ntab - k for z < 0. Returns the entry; callers read zcdf and
// zlogcdf there and count the vote as predicted wrongly when z < 0.
inline int table_entry(const NormalTables& tab, ext z) {
  const ext a = std::fabs(z * static_cast<ext>(tab.zscale)) + 0.5;
  int k;
  if (a < static_cast<ext>(tab.ntab - 1)) {
    k = static_cast<int>(a);  // truncation toward zero; a >= 0.5
  } else if (a >= static_cast<ext>(tab.ntab - 1)) {
    k = tab.ntab - 2;  // clamp at |z| = 4.9999
  } else {
    probit_nan_stop();  // z is not a number
  }
  return z >= 0 ? tab.ntab + k : tab.ntab - k;
}

struct TableValue {
  real p;   // Phi(z) from zcdf
  real lp;  // ln Phi(z) from zlogcdf
};

inline TableValue table_lookup(const NormalTables& tab, ext z) {
  const auto& pe = at0(tab.pair, table_entry(tab, z));
  return TableValue{pe[0], pe[1]};
}

// 1 / sqrt(2 pi): one over the single-precision square root of the
// single-precision 2 pi (6.2831855), reciprocal in double.
inline ext inv_sqrt_2pi() {
  const real two_pi = 6.2831855f;
  return 1.0 / static_cast<ext>(ssqrt(static_cast<ext>(two_pi)));
}

// Geometric mean probability of n votes whose log-likelihood is loglik:
// exp(loglik / n) in double, stored single; 0 without votes.
inline real gmp(real loglik, int n) {
  return n > 0 ? sexp(static_cast<ext>(loglik) / static_cast<ext>(n)) : 0.0f;
}

// ---- One vote ----

// One vote under the model, exactly as the whole-matrix evaluation forms it:
// the squared distances to the yea point (mid - spr) and the nay point
// (mid + spr) in double, each stored single; u = -(sum of w(d)^2 times
// them) in double, stored single; z = beta (exp(u_cast) - exp(u_other)) with
// the single-precision exponentials; p and lp from the shared table lookup
// of z. `correct` is the evaluation's classification by distance (a tie
// counts as correct).
struct VoteValue {
  real p = 0;   // the probability of the vote cast, Phi(z) from zcdf
  real lp = 0;  // ln Phi(z) from zlogcdf: the vote's term of the log-likelihood
  bool correct = false;
};

// `w` holds w(1..ns) and then beta (w(ns+1)), as the store's st.w(1..ns+1);
// `x`, `mid`, `spr` the ns coordinates of the row and the roll call. ns is 1
// or 2.
VoteValue vote_value(const NormalTables& tab, int ns, const real* w, const real* x, const real* mid,
                     const real* spr, bool yea);

// ---- Whole-matrix log-likelihood ----

// Dimensions the whole-matrix evaluation handles: gradient sums 1..2ns+2.
inline constexpr int kPlogMaxNs = 2;

// What the whole-matrix evaluation reads of the store (the weights are
// handed in apart): the dimensions and the range of congresses, the rows and
// roll calls of each congress, the roll calls' points and usable flags, the
// rows' positions and votes, and the normal tables.
struct LoglikData {
  int ns = 0, nfirst = 0, nlast = 0;
  const CongressTables* congresses = nullptr;
  const RollcallTable* rollcalls = nullptr;
  const LegislatorTable* rows = nullptr;
  const NormalTables* tab = nullptr;
};
inline LoglikData loglik_data(const Store& st) {
  return {st.ns, st.nfirst, st.nlast, &st, &st, &st, &st.tab};
}

// One row's part of an evaluation: llleg(i,2), nvleg(i,2) and nvleg(i,4) of
// the store.
struct LoglikRow {
  real ll = 0;    // the single-precision rounding of the row's total
  int votes = 0;  // votes that entered
  int wrong = 0;  // of them, with a probit argument below 0
};

// The fit of one whole-matrix evaluation: what its report lines print and
// what the weight searches compare.
struct LoglikFit {
  long long votes = 0;    // votes that entered
  long long correct = 0;  // classified correctly
  ext loglik = 0;         // log-likelihood (extended total)
  ext proportion = 0;     // correct / votes (0 without votes)
  real gmp = 0;           // geometric mean probability (0 without votes)
  Counts counts;          // the classification counters
  real rounded = 0;       // loglik rounded to single precision: the searches' objective
  real lp_sum = 0;        // single-precision running sum of the votes' ln Phi, in row order
  // grad_sums[1..2ns+2]: the gradient sums of the rows in row order (element
  // 0 unused): d/dw(1..ns), d/dbeta, then their squares.
  std::array<real, 2 * kPlogMaxNs + 3> grad_sums{};
  // Every row of the range, row_first.. in row order, for the caller to
  // store (store_into).
  int row_first = 0;
  std::vector<LoglikRow> rows;
  // Writes the rows into llleg(i,2), nvleg(i,2), nvleg(i,4) of st.
  void store_into(Store& st) const;
};

// Log-likelihood of the votes of congresses data.nfirst..data.nlast under
// the weights w(1..ns+1) (w[0] = w(1); w[ns] = beta) and the normal tables;
// returns the fit with every row's part (it writes neither the store nor a
// file: the driver stores the rows, the report layer prints the fit). The
// rows are evaluated by `workers`; every total is formed afterwards in row
// order, so the result is the same for any team.
LoglikFit total_loglik(const LoglikData& data, std::span<const real> w, Workers& workers);
// The same over the store's range at its weights (it reads the store only).
inline LoglikFit total_loglik(const Store& st, Workers& workers) {
  return total_loglik(loglik_data(st), st.weights(), workers);
}

// ---- Weight searches ----

// What a weight search reports as it goes: the fit of every evaluation with
// the weights it was made at, and after each upward step the best value so
// far and that step's value. Either may be empty.
struct SearchObserver {
  std::function<void(const LoglikFit&, std::span<const real> w)> fit;
  std::function<void(ext best, ext trial)> step;
  // Refined search (kestal run --accelerate): when neither p0 + d0 nor
  // p0 - d0 fits better, the neighbours at half the step are tried, down to
  // 1/256 of d0, before the weight is kept.
  bool refine = false;
};

// The step search on one weight from p0 with initial step d0 (single
// precision throughout; the objective, called with the trial weight p, is
// held in double):
//   L0 at p0; Lp at p0 + d0; Lm at p0 - d0; p back at p0 + d0 - d0 - d0 + d0.
//   Upward only if Lp > L0: p0 + d0 again, then 15 steps, each followed by
//   on_step(best so far, this trial).
//   Downward only if Lm beats the best value so far: one step down from where
//   p stands, then 15 steps, silent.
//   A worse trial steps back and halves the step; an equal one stays and
//   keeps the step.
// 3, 19 or 35 evaluations of `objective`. With `refinements` > 0, while
// neither neighbour fits better the step is halved and both are tried again,
// at most that many times (two evaluations each). Returns where p stands at
// the end: the weight found.
real weight_search(real p0, real d0, const std::function<ext(real p)>& objective,
                   const std::function<void(ext best, ext trial)>& on_step = {}, int refinements = 0);

// A weight search's outcome: the weights found (w(1..ns+1), the searched one
// replaced) and the fit of the last evaluation (its rows among it), for the
// caller to store.
struct WeightsFound {
  std::vector<real> w;
  LoglikFit last;
};

// beta = w(ns+1) from the weights w(1..ns+1), initial step 0.1; every
// evaluation is total_loglik over the data's range. A stop of an evaluation
// names the weights of its trial.
WeightsFound search_beta(const LoglikData& data, std::span<const real> w, Workers& workers,
                         const SearchObserver& observer = {});
// w(2), initial step 0.01.
WeightsFound search_weight2(const LoglikData& data, std::span<const real> w, Workers& workers,
                            const SearchObserver& observer = {});

}  // namespace kestal
