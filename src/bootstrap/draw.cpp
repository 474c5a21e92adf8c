// The drawn votes of a replicate: the probability of a yea under the fitted
// model, the generator's seed of a replicate, and the two vote files with
// every cast vote of an estimated roll call redrawn.
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <type_traits>

#include "bootstrap/bootstrap.hpp"
#include "codec/input_records.hpp"
#include "records/records.hpp"
#include "simulate/simulate.hpp"
#include "store/arrays.hpp"

namespace kestal::boot {

namespace {

// The upper half of the likelihood's normal table, entry ntab + k for
// k = 0..49999, built as the likelihood builds it: x = k times the
// single-precision 0.0001, Phi(x) = 0.5 + 0.5 erf(x / sqrt 2) with sqrt 2 in
// single precision, every stored value rounded to single. The lower half is
// 1 - p (exact in single precision, p >= 0.5). A copy of its own, so that
// the bootstrap reads nothing of the estimation's internals.
constexpr int kHalf = 49999;  // the largest k the lookup takes: |z| <= 4.9999

const std::array<real, kHalf + 1>& upper_half() {
  static const std::unique_ptr<std::array<real, kHalf + 1>> table = [] {
    auto t = std::make_unique<std::array<real, kHalf + 1>>();
    const real step = 0.0001F;  // 9.9999997e-05
    const ext inv_sqrt2 = 1.0 / static_cast<ext>(ssqrt(2.0));
    for (int k = 0; k <= kHalf; ++k) {
      const real x = sgl(static_cast<ext>(k) * static_cast<ext>(step));
      const real arg = sgl(static_cast<ext>(x) * inv_sqrt2);
      at0(*t, k) = sgl(0.5 * std::erf(static_cast<ext>(arg)) + 0.5);
    }
    return t;
  }();
  return *table;
}

ext sq(ext v) { return v * v; }

// splitmix64's finaliser: every bit of the input moves every bit of the output.
std::uint64_t mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

bool cast(char d) { return d >= '1' && d <= '6'; }

// The congress of each vote record of a file (lines kept with their line
// ends), decoded as the loaders decode it.
template <class VoteRecord>
std::vector<int> congresses_of(const std::vector<std::string>& lines, const std::string& file) {
  codec::Decoder decoder;
  VoteRecord r;
  std::vector<int> cong(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line(lines[i].data(), codec::content_size(lines[i]));
    decoder.read(line, Where{file, static_cast<long>(i + 1)}, r, 0);
    if constexpr (std::is_same_v<VoteRecord, codec::RollCallVotes>)
      cong[i] = r.congress;
    else
      cong[i] = r.ident.congress;
  }
  return cong;
}

// The two vote files disagree on a vote (the run would have stopped on it).
[[noreturn]] void disagree(const std::string& rcname, std::size_t rc_line, std::size_t legislator,
                           const std::string& legname, std::size_t leg_line) {
  fail(rcname + ", line " + std::to_string(rc_line) + ": the vote of legislator " +
       std::to_string(legislator) + " disagrees with " + legname + ", line " + std::to_string(leg_line));
}

}  // namespace

double yea_probability(int ns, const real* x, const real* spr, const real* mid, real weight2, real beta) {
  // The squared distances to the yea (mid - spr) and nay (mid + spr) points,
  // formed in extended precision and stored in single.
  ext u_yea = 0, u_nay = 0;
  for (int d = 0; d < ns; ++d) {
    const ext w = d == 0 ? 1.0 : static_cast<ext>(weight2);
    const real a = sgl(sq(static_cast<ext>(x[d]) - static_cast<ext>(mid[d]) + static_cast<ext>(spr[d])));
    const real b = sgl(sq(static_cast<ext>(x[d]) - static_cast<ext>(mid[d]) - static_cast<ext>(spr[d])));
    u_yea -= w * w * static_cast<ext>(a);
    u_nay -= w * w * static_cast<ext>(b);
  }
  const real e_yea = sexp(static_cast<ext>(sgl(u_yea)));
  const real e_nay = sexp(static_cast<ext>(sgl(u_nay)));
  const ext z = static_cast<ext>(beta) * (static_cast<ext>(e_yea) - static_cast<ext>(e_nay));
  // The table lookup: |z| on the 0.0001 grid, halves away from zero
  // (truncation of a value >= 0.5), clamped; not a number for a z that is not.
  const ext a = std::fabs(z * 10000.0) + 0.5;
  if (std::isnan(a)) return std::nan("");
  const int k = a < static_cast<ext>(kHalf) ? static_cast<int>(a) : kHalf;
  const real p = at0(upper_half(), k);
  return z >= 0 ? static_cast<ext>(p) : static_cast<ext>(1.0F - p);
}

std::uint64_t replicate_seed(long long seed, int k) {
  // Seeds below 2^31 and replicate numbers below 2^32: the pair in one word.
  return mix(mix(static_cast<std::uint64_t>(seed) << 32 | static_cast<std::uint64_t>(k)));
}

void draw_votes(const FittedRun& run, std::uint64_t seed, std::vector<std::string>& legvotes,
                std::vector<std::string>& rcvotes) {
  const Control& c = run.control;
  const Fitted& f = run.fitted;
  const std::string legname = c.names[5], rcname = c.names[6];
  // The lines of each congress, in file order.
  std::map<int, std::vector<std::size_t>> leg_lines, rc_lines, fit_rows, fit_rcs;
  const std::vector<int> leg_cong = congresses_of<codec::LegislatorVotes>(legvotes, legname);
  const std::vector<int> rc_cong = congresses_of<codec::RollCallVotes>(rcvotes, rcname);
  for (std::size_t i = 0; i < legvotes.size(); ++i) leg_lines[leg_cong[i]].push_back(i);
  for (std::size_t i = 0; i < rcvotes.size(); ++i) rc_lines[rc_cong[i]].push_back(i);
  for (std::size_t r = 0; r < f.rows.size(); ++r) fit_rows[f.rows[r].congress].push_back(r);
  for (std::size_t j = 0; j < f.rollcalls.size(); ++j) fit_rcs[f.rollcalls[j].congress].push_back(j);

  sim::Rng rng(seed);
  for (int cong = c.nfirst; cong <= c.nlast; ++cong) {
    const std::vector<std::size_t>& rows = fit_rows[cong];
    const std::vector<std::size_t>& legs = leg_lines[cong];
    const std::vector<std::size_t>& rcs = rc_lines[cong];
    const std::vector<std::size_t>& fits = fit_rcs[cong];
    if (rows.size() != legs.size())
      fail("congress " + std::to_string(cong) + ": legislators.csv has " + std::to_string(rows.size()) +
           " rows, " + legname + " " + std::to_string(legs.size()) +
           ": the results are not of these input files");
    if (fits.size() != rcs.size())
      fail("congress " + std::to_string(cong) + ": rollcalls.csv has " + std::to_string(fits.size()) +
           " roll calls, " + rcname + " " + std::to_string(rcs.size()) +
           ": the results are not of these input files");
    for (std::size_t k = 0; k < legs.size(); ++k) {
      std::string& lv = legvotes[legs[k]];
      const Fitted::Row& row = f.rows[rows[k]];
      const int at_rc = static_cast<int>(k);  // the row's vote on a roll-call vote record
      for (std::size_t jj = 0; jj < rcs.size(); ++jj) {
        const int at_leg = static_cast<int>(jj);  // the roll call's vote on the row's record
        if (!cast(codec::LegislatorVotes::vote_at(lv, at_leg))) continue;
        const Fitted::RollCall& j = f.rollcalls[fits[jj]];
        if (!j.estimated) continue;  // no parameters: its votes stay as they are
        std::string& rv = rcvotes[rcs[jj]];
        if (!cast(codec::RollCallVotes::vote_at(rv, at_rc)))
          disagree(rcname, rcs[jj] + 1, k + 1, legname, legs[k] + 1);
        const double p = yea_probability(c.ns, row.x, j.spr, j.mid, f.weight2, f.beta);
        if (std::isnan(p))
          fail("legislators.csv, rollcalls.csv, fit.csv: a position, roll call or weight of congress " +
               std::to_string(cong) + " is not a number (legislator " + row.id + ", roll call " +
               std::to_string(j.number) + "): no vote can be drawn");
        const char d = rng.uniform() < p ? '1' : '6';
        codec::LegislatorVotes::put_vote(lv, at_leg, d);
        codec::RollCallVotes::put_vote(rv, at_rc, d);
      }
    }
  }
}

}  // namespace kestal::boot
