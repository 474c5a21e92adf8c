// The best cut on a line of ascending positions for one polarity: the sweep
// that counts every cut position, then the choice among equally good cuts
// (shared by best_cut_for_polarity and best_cut_1d).
#include <cassert>
#include <cmath>

#include "cutting/best_cut.hpp"
#include "cutting/cut_scan.hpp"
#include "cutting/cutting.hpp"
#include "store/arrays.hpp"

namespace kestal {

namespace {

// Cut rates within this distance of the smallest count as equally good.
constexpr real kRateTolerance = 0.00001f;
// The cut below the lowest position lies this far below it.
constexpr ext kBelowLowest = 0.001;
constexpr int kMaxCandidates = kMaxCutCandidates;

}  // namespace

CutResult best_cut(int n, const real* positions, const int* codes, int below_code, int above_code,
                   CutScratch& scratch) {
  assert(n >= 1);
  CutScratch::BestCut& tb = scratch.best;
  tb.reserve(n);

  // Counts at k = 1: everybody above.
  int ca = 0, wa = 0, cb = 0, wb = 0;
  for (int q = 0; q < n; ++q) {
    if (codes[q] == above_code) {
      ++ca;
    } else if (codes[q] == below_code) {
      ++wa;
    }
  }
  const int votes = ca + wa;
  assert(votes > 0);

  // One sweep: moving from cut k - 1 to cut k puts legislator k - 1 below.
  for (int k = 1; k <= n; ++k) {
    const auto uk = to_size(k - 1);
    if (k == 1) {
      tb.cut[uk] = sgl(static_cast<ext>(positions[0]) - kBelowLowest);
    } else {
      const int moved = codes[k - 2];
      if (moved == below_code) {
        ++cb;
        --wa;
      } else if (moved == above_code) {
        ++wb;
        --ca;
      }
      // The double sum of two singles is exact and the halving is exact, so
      // this is the single-precision midpoint rounded once.
      tb.cut[uk] = sgl((static_cast<ext>(positions[k - 2]) + static_cast<ext>(positions[k - 1])) * 0.5);
    }
    tb.ca[uk] = ca;
    tb.wa[uk] = wa;
    tb.cb[uk] = cb;
    tb.wb[uk] = wb;
    tb.rate[uk] = sgl(static_cast<ext>(wa + wb) / static_cast<ext>(votes));
    tb.posno[uk] = k;
  }

  const auto result = [&tb](std::size_t uc, real rate) {
    CutResult res;
    res.cut = tb.cut[uc];
    res.correct_above = tb.ca[uc];
    res.wrong_above = tb.wa[uc];
    res.correct_below = tb.cb[uc];
    res.wrong_below = tb.wb[uc];
    res.rate = rate;
    return res;
  };
  // One scan settles the choice unless the sorts' order can matter.
  const int q = best_cut_scan(n, tb.rate.data(), tb.cut.data(), kRateTolerance, kMaxCandidates);
  if (q >= 0) return result(to_size(q), at0(tb.rate, q));

  rsort(tb.rate.data(), n, tb.posno.data());

  // Candidates: the leading run of sorted rates within the tolerance of the
  // smallest, at most kMaxCandidates of them.
  int ncand = 1;
  tb.cand_pos[0] = tb.posno[0];
  tb.cand_rate[0] = tb.rate[0];
  const ext lowest = static_cast<ext>(tb.rate[0]);
  for (int s = 2; s <= n && ncand < kMaxCandidates; ++s) {
    const auto us = to_size(s - 1);
    if (std::fabs(static_cast<ext>(tb.rate[us]) - lowest) > static_cast<ext>(kRateTolerance)) break;
    tb.cand_pos[ncand] = tb.posno[us];
    tb.cand_rate[ncand] = tb.rate[us];
    ++ncand;
  }

  // Among equally good cuts, the one nearest the origin, in rsort's order.
  int chosen = 1;
  if (ncand > 1) {
    for (int c = 0; c < ncand; ++c) {
      tb.cand_abs[c] = std::fabs(at1(tb.cut, tb.cand_pos[c]));
      tb.cand_no[c] = c + 1;
    }
    rsort(tb.cand_abs, ncand, tb.cand_no);
    chosen = tb.cand_no[0];
  }

  return result(to_size(tb.cand_pos[chosen - 1] - 1), tb.cand_rate[chosen - 1]);
}

void best_cuts_both(int n, const real* positions, const int* codes, CutResult& yea_below,
                    CutResult& nay_below, CutScratch& scratch) {
  assert(n >= 1);
  CutScratch::BestCut& tb = scratch.best;
  tb.reserve(n);
  int nyea = 0, nnay = 0;
  for (int q = 0; q < n; ++q) {
    if (codes[q] == 1) {
      ++nyea;
    } else if (codes[q] == 6) {
      ++nnay;
    }
  }
  const int votes = nyea + nnay;
  assert(votes > 0);

  // One sweep for both polarities: at cut k, yb yeas and nb nays lie below.
  // With yeas below the errors are the yeas above and the nays below; with
  // nays below, the others.
  int yb = 0, nb = 0;
  for (int k = 1; k <= n; ++k) {
    const auto uk = to_size(k - 1);
    if (k == 1) {
      tb.cut[uk] = sgl(static_cast<ext>(positions[0]) - kBelowLowest);
    } else {
      const int moved = codes[k - 2];
      if (moved == 1) {
        ++yb;
      } else if (moved == 6) {
        ++nb;
      }
      tb.cut[uk] = sgl((static_cast<ext>(positions[k - 2]) + static_cast<ext>(positions[k - 1])) * 0.5);
    }
    tb.cb[uk] = yb;
    tb.wb[uk] = nb;
    tb.rate[uk] = sgl(static_cast<ext>(nyea - yb + nb) / static_cast<ext>(votes));
    tb.rate_nay[uk] = sgl(static_cast<ext>(nnay - nb + yb) / static_cast<ext>(votes));
  }

  // The scans read the table; the searches that need the sorts refill it,
  // so they come after both.
  const int qy = best_cut_scan(n, tb.rate.data(), tb.cut.data(), kRateTolerance, kMaxCandidates);
  const int qn = best_cut_scan(n, tb.rate_nay.data(), tb.cut.data(), kRateTolerance, kMaxCandidates);
  if (qy >= 0) {
    const auto u = to_size(qy);
    yea_below = CutResult{tb.cut[u], nnay - tb.wb[u], nyea - tb.cb[u], tb.cb[u], tb.wb[u], tb.rate[u]};
  }
  if (qn >= 0) {
    const auto u = to_size(qn);
    nay_below = CutResult{tb.cut[u], nyea - tb.cb[u], nnay - tb.wb[u], tb.wb[u], tb.cb[u], tb.rate_nay[u]};
  }
  if (qy < 0) yea_below = best_cut(n, positions, codes, 1, 6, scratch);
  if (qn < 0) nay_below = best_cut(n, positions, codes, 6, 1, scratch);
}

}  // namespace kestal
