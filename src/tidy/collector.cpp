// The collector of a pass's rows: the fit rows of its phases, and the path
// and roll-call rows in slots by legislator and roll call; and the path row
// of a legislator formed from the store and his estimate.
#include <algorithm>

#include "report/report.hpp"
#include "store/arrays.hpp"
#include "tidy/tidy.hpp"

namespace kestal {

void TidyCollector::begin_pass(int pass, int nrctot, int nuid) {
  pass_ = pass;
  rollcalls_.assign(to_size(std::max(nrctot, 0)), RollcallRow{});
  paths_.assign(to_size(std::max(nuid, 0)), PathRow{});
}

void TidyCollector::add_fit(std::string_view phase, const LoglikFit& fit, std::span<const real> w) {
  FitRow r;
  r.pass = pass_;
  r.phase = std::string(phase);
  r.fit = fit;
  r.ns = static_cast<int>(std::min<std::size_t>(w.size(), r.w.size())) - 1;
  for (std::size_t k = 0; k < w.size() && k < r.w.size(); ++k) r.w[k] = w[k];
  if (phase != "weights") {
    // The estimated roll calls of the pass so far: minority votes, votes
    // cast and classified correctly, as the roll-call summary counts them.
    long long nmin = 0, ncast = 0, ncor = 0;
    for (const RollcallRow& c : rollcalls_) {
      if (!c.set || !c.estimated) continue;
      nmin += std::min(c.nyea, c.nnay);
      ncast += c.nyea + c.nnay;
      ncor += c.correct;
    }
    if (nmin > 0) {
      // After the roll calls: the console's figure; later in the pass: the
      // errors of this evaluation against the same minority votes.
      r.apre = phase == "rollcalls"
                   ? rc_ratios(ncast, ncor, nmin).r2
                   : static_cast<ext>(nmin - (fit.votes - fit.correct)) / static_cast<ext>(nmin);
    }
  }
  fits_.push_back(std::move(r));
}

void TidyCollector::set_pass_figures(ext loglik_change, ext r_previous) {
  if (fits_.empty()) return;
  fits_.back().loglik_change = loglik_change;
  fits_.back().r_previous = r_previous;
}

void TidyCollector::add_rollcall(int j, const RollcallRow& row) {
  if (j < 1 || j > size_of(rollcalls_)) return;
  RollcallRow& r = at1(rollcalls_, j);
  r = row;
  r.set = true;
}

void TidyCollector::add_path(int u, const PathRow& row) {
  if (u < 1 || u > size_of(paths_)) return;
  at1(paths_, u) = row;
  at1(paths_, u).set = true;
}

PathRow path_row(const Store& s, int id, const PathFit& fit, const Mat1<real>& coef,
                 std::span<const ext> se) {
  const int m = fit.degree;
  PathRow r;
  r.id = id;
  const int clo = std::max(s.nfirst, 1);
  const int chi = std::min(s.nlast, s.maxcong());
  for (int c = clo; c <= chi; ++c) {
    const int i = s.rowof(id, c);
    if (i == 0) continue;
    if (r.nserv++ == 0) r.first = c;
    r.last = c;
    r.row = i;
  }
  r.degree = m;
  r.votes = fit.votes;
  r.gmp = fit.gmp;
  const int ns = s.ns;
  for (int j = 1; j <= m + 1 && j <= 4; ++j) {
    for (int d = 1; d <= ns && d <= 2; ++d) {
      const std::size_t p = to_size((j - 1) * ns + d - 1);
      at1(at1(r.coef, j), d) = coef(j, d);
      at1(at1(r.se, j), d) = p < se.size() ? se[p] : 0;
    }
  }
  return r;
}

}  // namespace kestal
