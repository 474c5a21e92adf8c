// total_loglik: log-likelihood of the whole vote matrix of a range of congresses.
//
// Every vote of every row of the range on a usable roll call enters once. The
// per-vote work is the voting model (two exponentials), the shared table
// lookup of the probit argument, and the gradient terms (one exponential for
// the normal density). The rounding points below are the ones the weight
// search sees through the returned total, so none may move.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "likelihood/likelihood.hpp"
#include "likelihood/vexp.hpp"
#include "parallel/in_order.hpp"
#include "store/arrays.hpp"

namespace kestal {

namespace {

constexpr int kMaxNs = kPlogMaxNs;  // mid, spr and xleg hold two coordinate columns
constexpr int kRowBlock = 128;      // votes of a row whose exponentials are taken together

// Sums of one call that the rows feed.
struct PlogTotals {
  real loglik = 0;  // single-precision running sum of the votes' lp
  ext t = 0;        // extended total of the rows' R
  int n = 0;        // votes that entered
  Counts counts;
};

// What one row gives: its total R, its votes, their counters, its gradient
// vector grad(1..2ns+2); the votes' lp go to the block's buffer, after
// those of the rows before it in the block.
struct RowSums {
  ext r = 0;
  int n = 0;
  Counts counts;
  real grad[2 * kMaxNs + 3] = {};
};

// One row's votes on the roll calls of its congress. `mid`/`spr` point at
// roll call 1 of the congress in each coordinate column; `ok` at its rcok;
// `votes` at the row's code for jj = 1; the lp of the row's votes in order go
// to lps[0..]. NS is the number of dimensions.
template <int NS>
void plog_row(const LegislatorTable& rows, int i, int nrc, const real* const (&mid)[kMaxNs],
              const real* const (&spr)[kMaxNs], const std::uint8_t* ok, const std::uint8_t* votes,
              const NormalTables& tab, const ext (&w2)[kMaxNs], const ext (&m2w)[kMaxNs], ext beta,
              ext inv_root_2pi, real* lps, RowSums& out, LoglikRow& row) {
  real x[NS];
  for (int d = 0; d < NS; ++d) x[d] = rows.xleg(i, d + 1);
  Counts k;   // counters kept in registers through the row
  ext r = 0;  // row total R
  int v = 0;  // row votes
  int e = 0;  // row votes with z < 0
  // The gradient sums are kept here and copied into the row's slot at the
  // end: the slots of neighbouring rows share cache lines, and rows run on
  // different threads.
  real grad[2 * kMaxNs + 3] = {};

  // The votes go in blocks: the first loop forms a block's squared distances,
  // the next the exponentials' arguments and the classification, the block's
  // exponentials are taken together (sexp_block), the next loop forms the
  // probit arguments and table values, and after the block's normal
  // densities the last adds the gradient terms. Every sum sees its terms in
  // vote order.
  real cb[NS][kRowBlock], ob[NS][kRowBlock];  // c_d, o_d of vote b
  bool yb[kRowBlock];                         // a yea
  real ub[2 * kRowBlock];                     // uc, uo of vote b at 2b, 2b + 1
  real eb[2 * kRowBlock];                     // their exponentials
  ext hb[kRowBlock];                          // -z^2 / 2
  real pb[kRowBlock], phib[kRowBlock];        // p and float(exp(-z^2 / 2))
  int jj = 0;
  while (jj < nrc) {
    int nb = 0;
    for (; jj < nrc && nb < kRowBlock; ++jj) {
      if (!ok[jj]) continue;
      const std::uint8_t code = vote_at(votes, jj);
      if (code == kVoteMiss) continue;
      const bool yea = code == kVoteYea;

      // Squared distances to the yea point (a) and the nay point (b), formed
      // in double and stored in single precision; c is the chosen outcome's,
      // o the other one's.
      for (int d = 0; d < NS; ++d) {
        const ext dy = static_cast<ext>(x[d]) - static_cast<ext>(mid[d][jj]) + static_cast<ext>(spr[d][jj]);
        const ext dn = static_cast<ext>(x[d]) - static_cast<ext>(mid[d][jj]) - static_cast<ext>(spr[d][jj]);
        const real a = sgl(dy * dy);
        const real b = sgl(dn * dn);
        cb[d][nb] = yea ? a : b;
        ob[d][nb] = yea ? b : a;
      }
      yb[nb] = yea;
      ++nb;
    }
    // The weighted sums read the stored squares back, in a loop of their own:
    // with the squares and the sums in one loop, GCC 12's basic-block
    // vectoriser multiplied w(d)^2 by the double squares of the second
    // dimension instead of their single-precision roundings.
    for (int b = 0; b < nb; ++b) {
      ext sc = 0, so = 0;
      for (int d = 0; d < NS; ++d) {
        sc = sc + w2[d] * static_cast<ext>(cb[d][b]);
        so = so + w2[d] * static_cast<ext>(ob[d][b]);
      }
      const real uc = sgl(-sc);
      const real uo = sgl(-so);

      // Classification by distance; ties count as correct.
      if (std::fabs(uc) <= std::fabs(uo)) {
        ++k.ncorr;
        if (yb[b]) {
          ++k.ncyea;
        } else {
          ++k.ncnay;
        }
      } else if (yb[b]) {
        ++k.nwyea;
      } else {
        ++k.nwnay;
      }
      ub[2 * b] = uc;
      ub[2 * b + 1] = uo;
    }
    sexp_block(ub, eb, 2 * nb);  // ec = sexp(uc), eo = sexp(uo)

    for (int b = 0; b < nb; ++b) {
      const ext diff = static_cast<ext>(eb[2 * b]) - static_cast<ext>(eb[2 * b + 1]);  // exact in double
      const ext z = beta * diff;
      const TableValue tv = table_lookup(tab, z);
      if (z < 0) ++e;
      lps[v] = tv.lp;  // summed in single precision, in row order, by the caller
      r = r + static_cast<ext>(tv.lp);
      ++v;
      hb[b] = -(z * z) / 2.0;
      pb[b] = tv.p;
    }
    sexp_block(hb, phib, nb);

    for (int b = 0; b < nb; ++b) {
      const ext ec = static_cast<ext>(eb[2 * b]);
      const ext eo = static_cast<ext>(eb[2 * b + 1]);
      const ext diff = ec - eo;
      // rho = phi(z) / p, phi(z) = float(exp(-z^2/2)) / sqrt(2 pi).
      const ext phi = static_cast<ext>(phib[b]) * inv_root_2pi;
      const ext rho = phi / static_cast<ext>(pb[b]);
      for (int d = 0; d < NS; ++d) {
        // -2 w(d) beta rho (e_c c_d - e_o o_d), left to right.
        const ext g =
            m2w[d] * beta * rho * (ec * static_cast<ext>(cb[d][b]) - eo * static_cast<ext>(ob[d][b]));
        acc_add(grad[d + 1], g);
        acc_add(grad[NS + 2 + d], g * g);
      }
      const ext gb = rho * diff;
      acc_add(grad[NS + 1], gb);
      acc_add(grad[2 * NS + 2], gb * gb);
    }
  }

  for (int m = 1; m <= 2 * NS + 2; ++m) out.grad[m] = grad[m];
  row.ll = sgl(r);
  row.votes = v;
  row.wrong = e;
  out.r = r;
  out.n = v;
  out.counts = k;
}

// The rows of the range are evaluated in blocks of consecutive rows (a block
// may span congresses), about kBlockSlots row-roll-call pairs each, so that
// the loop is balanced and has no barrier per congress. Every block leaves
// its rows' sums and their votes' lp in a slot; the slots are summed in block
// order, each row in row order, which is the serial order: the totals do not
// depend on the blocks or the threads. The sums run while later blocks are
// evaluated (reduce_in_order), the slots in use bounded (kMinAhead, or two
// per thread).
constexpr std::size_t kBlockSlots = std::size_t{1} << 13;
constexpr int kBlockRows = 64;  // and at most this many rows (a short congress's rows are many)
// Blocks that may run ahead of the sums, at least: about a million
// row-roll-call pairs (4 MB of lp), so that a thread descheduled on a busy
// machine while it holds the next block to sum does not stop the others
// soon.
constexpr std::size_t kMinAhead = 128;

// The rows and roll calls of one congress of the range.
struct CongressRows {
  int row_first = 0;  // its first row i
  int nl = 0;         // its rows
  int rc_off = 0;     // roll calls of the congresses below it
  int nrc = 0;        // its roll calls
};

// A block: rows row_first.. of congress index `cong` in the range, `nrows`
// of them (continuing into the following congresses), `slots` row-roll-call
// pairs in all.
struct RowBlock {
  std::size_t cong = 0;
  int row_first = 0;
  int nrows = 0;
  std::size_t slots = 0;
};

// What a block leaves for the sums: each row's sums, and the lp of the
// votes of its rows one after another.
struct BlockSums {
  std::size_t n = 0;          // rows of the block, in rows[0..n)
  std::vector<RowSums> rows;  // every field set by plog_row
  std::vector<real> lps;
};

std::vector<RowBlock> row_blocks(const std::vector<CongressRows>& congs) {
  std::vector<RowBlock> blocks;
  RowBlock b;
  bool open = false;
  for (std::size_t c = 0; c < congs.size(); ++c) {
    const CongressRows& cr = congs[c];
    for (int k = 0; k < cr.nl; ++k) {
      if (!open) {
        b = RowBlock{c, cr.row_first + k, 0, 0};
        open = true;
      }
      ++b.nrows;
      b.slots += static_cast<std::size_t>(cr.nrc);
      if (b.slots >= kBlockSlots || b.nrows >= kBlockRows) {
        blocks.push_back(b);
        open = false;
      }
    }
  }
  if (open) blocks.push_back(b);
  return blocks;
}

template <int NS>
void plog_range(const LoglikData& data, std::span<const real> w, Workers& workers,
                std::array<real, 2 * kMaxNs + 3>& gsum, PlogTotals& tot, LoglikFit& fit) {
  const CongressTables& ct = *data.congresses;
  const RollcallTable& rc = *data.rollcalls;
  const LegislatorTable& lt = *data.rows;
  const NormalTables& tab = *data.tab;
  ext w2[kMaxNs] = {};   // w(d)^2, in double
  ext m2w[kMaxNs] = {};  // -2 w(d), exact
  for (int d = 0; d < NS; ++d) {
    const ext wd = static_cast<ext>(w[to_size(d)]);
    w2[d] = wd * wd;
    m2w[d] = -2.0 * wd;
  }
  const ext beta = static_cast<ext>(w[NS]);
  const ext inv_root_2pi = inv_sqrt_2pi();

  // Rows and roll calls are stored congress by congress in increasing order.
  int row_off = 0, rc_off = 0;
  for (int c = 1; c < data.nfirst; ++c) {
    row_off += ct.nlegc(c);
    rc_off += ct.nrcc(c);
  }
  fit.row_first = row_off + 1;
  std::vector<CongressRows> congs;
  for (int c = data.nfirst; c <= data.nlast; ++c) {
    congs.push_back(CongressRows{row_off + 1, ct.nlegc(c), rc_off, ct.nrcc(c)});
    row_off += ct.nlegc(c);
    rc_off += ct.nrcc(c);
  }
  fit.rows.assign(to_size(std::max(row_off + 1 - fit.row_first, 0)), LoglikRow{});
  const std::vector<RowBlock> blocks = row_blocks(congs);

  // Adds one block's rows into the totals, in row order.
  const auto add_block = [&](const BlockSums& bs) {
    const real* lp = bs.lps.data();
    for (std::size_t k = 0; k < bs.n; ++k) {
      const RowSums& rs = bs.rows[k];
      for (int q = 0; q < rs.n; ++q) tot.loglik = tot.loglik + lp[q];  // single-precision running sum
      lp += rs.n;
      tot.t = tot.t + rs.r;
      tot.n += rs.n;
      tot.counts += rs.counts;
      for (int m = 1; m <= 2 * NS + 2; ++m) at0(gsum, m) = at0(gsum, m) + rs.grad[m];
    }
  };

  // The slots, made here at the largest block's size: no block allocates
  // (nor spreads freed memory over the threads' heaps). A block starts only
  // within `ahead` blocks of the next one to sum.
  const std::size_t ahead = std::max(2 * static_cast<std::size_t>(workers.size()), kMinAhead);
  std::size_t max_rows = 0, max_slots = 0;
  for (const RowBlock& blk : blocks) {
    max_rows = std::max(max_rows, static_cast<std::size_t>(blk.nrows));
    max_slots = std::max(max_slots, blk.slots);
  }
  std::vector<std::unique_ptr<BlockSums>> slots(std::min(ahead, blocks.size()));
  for (auto& bs : slots) {
    bs = std::make_unique<BlockSums>();
    bs->rows.resize(max_rows);
    bs->lps.resize(max_slots);
  }

  const auto fill = [&](std::size_t b, BlockSums& bs) {
    const RowBlock& blk = blocks[b];
    bs.n = static_cast<std::size_t>(blk.nrows);

    std::size_t c = blk.cong;
    const real* mid[kMaxNs] = {};
    const real* spr[kMaxNs] = {};
    const auto enter = [&] {
      for (int d = 0; d < NS; ++d) {
        mid[d] = rc.mid.col(d + 1) + congs[c].rc_off;
        spr[d] = rc.spr.col(d + 1) + congs[c].rc_off;
      }
    };
    enter();
    real* lp = bs.lps.data();
    for (int k = 0; k < blk.nrows; ++k) {
      const int i = blk.row_first + k;
      while (i >= congs[c].row_first + congs[c].nl) {
        ++c;
        enter();
      }
      const CongressRows& cr = congs[c];
      RowSums& rs = bs.rows[static_cast<std::size_t>(k)];
      plog_row<NS>(lt, i, cr.nrc, mid, spr, rc.rcok.data() + cr.rc_off, lt.lrow(i), tab, w2, m2w, beta,
                   inv_root_2pi, lp, rs, at0(fit.rows, i - fit.row_first));
      lp += rs.n;
    }
  };
  reduce_in_order(workers, blocks.size(), slots, fill,
                  [&](std::size_t, const BlockSums& bs) { add_block(bs); });
}

}  // namespace

LoglikFit total_loglik(const LoglikData& data, std::span<const real> w, Workers& workers) {
  assert(to_size(data.ns + 1) <= w.size());
  LoglikFit fit;
  PlogTotals tot;
  if (data.ns == 1) {
    plog_range<1>(data, w, workers, fit.grad_sums, tot, fit);
  } else {
    plog_range<2>(data, w, workers, fit.grad_sums, tot, fit);
  }

  // Geometric mean probability and proportion correct; with no vote both are
  // 0.
  if (tot.n > 0) {
    fit.gmp = sexp(tot.t / static_cast<ext>(tot.n));
    fit.proportion = static_cast<ext>(tot.counts.ncorr) / static_cast<ext>(tot.n);
  }
  fit.votes = tot.n;
  fit.correct = tot.counts.ncorr;
  fit.loglik = tot.t;
  fit.counts = tot.counts;
  fit.rounded = sgl(tot.t);
  fit.lp_sum = tot.loglik;
  return fit;
}

void LoglikFit::store_into(Store& st) const {
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const int i = row_first + static_cast<int>(k);
    st.llleg(i, 2) = rows[k].ll;
    st.nvleg(i, 2) = rows[k].votes;
    st.nvleg(i, 4) = rows[k].wrong;
  }
}

}  // namespace kestal
