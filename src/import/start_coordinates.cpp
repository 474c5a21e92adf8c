// Legislator start coordinates from the votes: per congress, classical
// scaling of the members' disagreement on the roll calls that are not
// lopsided, in double precision; then one orientation for all congresses.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "import/import.hpp"
#include "lapack/lapack.hpp"
#include "store/arrays.hpp"

namespace kestal::import {

namespace {

constexpr double kLargestNorm = 0.9;  // every start strictly inside the unit circle

using Coords = std::vector<std::array<double, 2>>;

// The `count` largest eigenvalues of the symmetric matrix `a` (order n,
// column-major; destroyed), ascending in `lambda`, their eigenvectors in the
// columns of `z` (n x count). A negative info is a programming error; a
// positive one (no convergence) leaves the congress at zero.
bool leading_eigenpairs(int n, int count, std::vector<double>& a, std::vector<double>& lambda,
                        std::vector<double>& z) {
  lambda.assign(to_size(n), 0.0);
  z.assign(to_size(n) * to_size(count), 0.0);
  LapackWork work;
  int m = 0;
  const int info =
      lapack_symmetric_eigen_range(n, n - count + 1, n, a.data(), lambda.data(), z.data(), m, work);
  return info == 0 && m == count;
}

// One congress's coordinates, before orientation: the leading `dims`
// eigenvectors of B = -1/2 J D2 J (D2 the squared share of disagreement of
// two members on the roll calls both voted yea or nay; J the centring), each
// times the root of its eigenvalue, the largest entry of each positive.
Coords scale_congress(const Congress& g, int dims) {
  const std::size_t n = g.members.size(), m = g.rollnumbers.size();
  Coords x(n, {0.0, 0.0});
  if (n < 2) return x;
  std::vector<std::size_t> usable;
  for (std::size_t jj = 0; jj < m; ++jj) {
    int yeas = 0, nays = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const char d = g.digit(k, jj);
      yeas += d >= '1' && d <= '3';
      nays += d >= '4' && d <= '6';
    }
    if (usable_rollcall(yeas, nays)) usable.push_back(jj);
  }
  if (usable.empty()) return x;
  // Yea and nay bits of every member over the usable roll calls.
  const std::size_t words = (usable.size() + 63) / 64;
  std::vector<std::uint64_t> yea(n * words, 0), nay(n * words, 0);
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t q = 0; q < usable.size(); ++q) {
      const char d = g.digit(k, usable[q]);
      const std::uint64_t bit = std::uint64_t{1} << (q % 64);
      if (d >= '1' && d <= '3') yea[k * words + q / 64] |= bit;
      if (d >= '4' && d <= '6') nay[k * words + q / 64] |= bit;
    }
  // Squared disagreement; -1 where two members share no vote.
  std::vector<double> d2(n * n, 0.0);
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t l = k + 1; l < n; ++l) {
      int common = 0, agree = 0;
      for (std::size_t w = 0; w < words; ++w) {
        const std::uint64_t yk = yea[k * words + w], nk = nay[k * words + w];
        const std::uint64_t yl = yea[l * words + w], nl = nay[l * words + w];
        common += std::popcount((yk | nk) & (yl | nl));
        agree += std::popcount(yk & yl) + std::popcount(nk & nl);
      }
      double v = -1.0;
      if (common > 0) {
        const double dis = 1.0 - static_cast<double>(agree) / static_cast<double>(common);
        v = dis * dis;
      }
      d2[k * n + l] = d2[l * n + k] = v;
    }
  // A pair without a shared vote (a member and his successor) takes the
  // mean of the two members' known entries.
  std::vector<double> mean(n, 0.0);
  double all = 0;
  long nall = 0;
  for (std::size_t k = 0; k < n; ++k) {
    double s = 0;
    long c = 0;
    for (std::size_t l = 0; l < n; ++l)
      if (l != k && d2[k * n + l] >= 0) {
        s += d2[k * n + l];
        ++c;
      }
    mean[k] = c > 0 ? s / static_cast<double>(c) : -1.0;
    all += s;
    nall += c;
  }
  const double overall = nall > 0 ? all / static_cast<double>(nall) : 0.0;
  for (double& v : mean)
    if (v < 0) v = overall;
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t l = 0; l < n; ++l)
      if (d2[k * n + l] < 0) d2[k * n + l] = 0.5 * (mean[k] + mean[l]);
  // Double centring.
  std::vector<double> row(n, 0.0);
  double grand = 0;
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t l = 0; l < n; ++l) row[k] += d2[k * n + l];
    row[k] /= static_cast<double>(n);
    grand += row[k];
  }
  grand /= static_cast<double>(n);
  std::vector<double> b(n * n);
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t l = 0; l < n; ++l) b[l * n + k] = -0.5 * (d2[k * n + l] - row[k] - row[l] + grand);
  const int count = std::min(dims, static_cast<int>(n));
  std::vector<double> lambda, z;
  if (!leading_eigenpairs(static_cast<int>(n), count, b, lambda, z)) return x;
  for (int d = 0; d < count; ++d) {
    const std::size_t e = to_size(count - 1 - d);  // the largest last
    if (lambda[e] <= 0) break;
    const double root = std::sqrt(lambda[e]);
    const double* v = &z[e * n];
    std::size_t big = 0;
    for (std::size_t k = 1; k < n; ++k)
      if (std::fabs(v[k]) > std::fabs(v[big])) big = k;
    const double sign = v[big] < 0 ? -1.0 : 1.0;
    for (std::size_t k = 0; k < n; ++k) at0(x[k], d) = sign * root * v[k];
  }
  double largest = 0;
  for (const auto& p : x) largest = std::max(largest, std::hypot(p[0], p[1]));
  if (largest > 0)
    for (auto& p : x) {
      p[0] *= kLargestNorm / largest;
      p[1] *= kLargestNorm / largest;
    }
  return x;
}

// +1 or -1 when `rule` fixes the sign of dimension 1 of congress g, else 0.
int anchor_sign(const Congress& g, const Coords& x, const Orientation& rule) {
  if (rule.kind == Orientation::kId) {
    for (std::size_t k = 0; k < g.members.size(); ++k)
      if (g.members[k].id == rule.value && x[k][0] != 0) return x[k][0] > 0 ? 1 : -1;
    return 0;
  }
  std::vector<double> v;
  for (std::size_t k = 0; k < g.members.size(); ++k)
    if (g.members[k].party == rule.value) v.push_back(x[k][0]);
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  const double median = v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
  return median > 0 ? 1 : median < 0 ? -1 : 0;
}

// +1 or -1 from the members congresses g and h share on dimension d: the
// sign of their correlation (of the plain cross product when it is not
// defined), 0 when they share none.
int agreement_sign(const Congress& g, const Coords& xg, const Congress& h, const Coords& xh, std::size_t d) {
  std::unordered_map<int, std::size_t> in_h;
  for (std::size_t k = 0; k < h.members.size(); ++k) in_h.emplace(h.members[k].id, k);
  std::vector<std::pair<double, double>> p;
  for (std::size_t k = 0; k < g.members.size(); ++k) {
    const auto it = in_h.find(g.members[k].id);
    if (it != in_h.end()) p.emplace_back(xg[k][d], xh[it->second][d]);
  }
  if (p.empty()) return 0;
  double ma = 0, mb = 0;
  for (const auto& [a, b] : p) {
    ma += a;
    mb += b;
  }
  ma /= static_cast<double>(p.size());
  mb /= static_cast<double>(p.size());
  double sab = 0, saa = 0, sbb = 0, raw = 0;
  for (const auto& [a, b] : p) {
    sab += (a - ma) * (b - mb);
    saa += (a - ma) * (a - ma);
    sbb += (b - mb) * (b - mb);
    raw += a * b;
  }
  const double s = p.size() >= 2 && saa > 0 && sbb > 0 ? sab : raw;
  return s > 0 ? 1 : s < 0 ? -1 : 0;
}

void flip(Coords& x, std::size_t d) {
  for (auto& p : x) p[d] = -p[d];
}

}  // namespace

bool usable_rollcall(int yeas, int nays) {
  const int t = yeas + nays;
  return t > 0 &&
         static_cast<double>(std::min(yeas, nays)) / static_cast<double>(t) >= static_cast<double>(0.025f);
}

int usable_rollcalls(const Congress& g) {
  int usable = 0;
  for (std::size_t jj = 0; jj < g.rollnumbers.size(); ++jj) {
    int y = 0, n = 0;
    for (std::size_t k = 0; k < g.members.size(); ++k) {
      const char d = g.digit(k, jj);
      y += d >= '1' && d <= '3';
      n += d >= '4' && d <= '6';
    }
    usable += usable_rollcall(y, n);
  }
  return usable;
}

Orientation parse_orientation(const std::string& text) {
  Orientation o;
  const std::size_t colon = text.find(':');
  const std::string kind = text.substr(0, colon);
  if (colon != std::string::npos && (kind == "party" || kind == "id")) {
    const std::string num = text.substr(colon + 1);
    char* end = nullptr;
    const long v = num.empty() ? -1 : std::strtol(num.c_str(), &end, 10);
    if (end && *end == '\0' && v >= 0 && v <= 99999) {
      o.kind = kind == "party" ? Orientation::kParty : Orientation::kId;
      o.value = static_cast<int>(v);
      return o;
    }
  }
  throw ImportError("--orient " + text + ": give party:CODE or id:NUMBER (e.g. party:200)");
}

void check_orientation(const Legislature& leg, const Orientation& orient) {
  if (orient.kind == Orientation::kDefault) return;
  for (const Congress& g : leg.congresses)
    for (const Member& m : g.members)
      if ((orient.kind == Orientation::kParty ? m.party : m.id) == orient.value) return;
  const std::string rule =
      (orient.kind == Orientation::kParty ? "party:" : "id:") + std::to_string(orient.value);
  throw ImportError(
      "--orient " + rule + ": no " +
      (orient.kind == Orientation::kParty ? "member of party " : "member with identification number ") +
      std::to_string(orient.value) + " among the legislators of congresses " +
      std::to_string(leg.congresses.front().number) + "-" + std::to_string(leg.congresses.back().number) +
      ", so it would orient nothing");
}

void orient_coordinates(const Legislature& leg, std::vector<Coords>& x, int dims, const Orientation& orient) {
  const std::size_t nc = leg.congresses.size();
  const Orientation party200{Orientation::kParty, 200};
  for (std::size_t d = 0; d < to_size(dims); ++d) {
    std::vector<bool> done(nc, false);
    // Anchors: on dimension 1 every congress the rule applies to (by
    // default only the first, by party 200); dimension 2 keeps the first
    // congress as computed.
    for (std::size_t g = 0; g < nc; ++g) {
      int s = 0;
      if (d == 0 && orient.kind != Orientation::kDefault) s = anchor_sign(leg.congresses[g], x[g], orient);
      if (d == 0 && orient.kind == Orientation::kDefault && g == 0)
        s = anchor_sign(leg.congresses[g], x[g], party200);
      if (d == 1 && g == 0) s = 1;
      if (s < 0) flip(x[g], d);
      done[g] = s != 0;
    }
    // A rule that applies nowhere: the default.
    if (d == 0 && nc > 0 && std::find(done.begin(), done.end(), true) == done.end()) {
      const int s = anchor_sign(leg.congresses[0], x[0], party200);
      if (s < 0) flip(x[0], d);
      done[0] = s != 0;
    }
    // The others agree with the nearest oriented congress before them, then
    // (for those before the first anchor) after them.
    const auto align = [&](std::size_t g, std::size_t h) {
      const int s = agreement_sign(leg.congresses[g], x[g], leg.congresses[h], x[h], d);
      if (s < 0) flip(x[g], d);
      done[g] = s != 0;
    };
    for (std::size_t g = 0, last = nc; g < nc; ++g) {
      if (!done[g] && last < nc) align(g, last);
      if (done[g]) last = g;
    }
    for (std::size_t g = nc, next = nc; g-- > 0;) {
      if (!done[g] && next < nc) align(g, next);
      if (done[g]) next = g;
    }
    // Still free (no shared member with an oriented congress): party 200
    // on dimension 1, else as computed.
    if (d == 0)
      for (std::size_t g = 0; g < nc; ++g)
        if (!done[g] && anchor_sign(leg.congresses[g], x[g], party200) < 0) flip(x[g], d);
  }
}

namespace {

// Two chambers: one chamber's block of each congress (its roll calls and
// the rows that voted yea or nay on one of them), scaled alone (the
// chambers share no roll call, so their disagreement says nothing across
// them) and oriented along its chamber's congresses as one chamber's would
// be; then the Senate's chain agrees with the House's (or the House's with
// the Senate's, when only the Senate's holds the member or the party of
// --orient) on each dimension the rule leaves free, judged by the members
// who voted in both, and is moved onto its scale by them (fit_chain); a row
// voting in both chambers of a congress starts at the mean of his two
// places; all shrunk together if a place then lies beyond the largest norm.
struct Chain {
  Legislature blocks;
  std::vector<std::size_t> congress;           // the congress (index in leg) of each block
  std::vector<std::vector<std::size_t>> rows;  // the block's rows: their positions in that congress
  std::vector<Coords> x;
};

Chain chamber_chain(const Legislature& leg, unsigned bit, int dims) {
  Chain ch;
  for (std::size_t gi = 0; gi < leg.congresses.size(); ++gi) {
    const Congress& g = leg.congresses[gi];
    std::vector<std::size_t> rows, rcs;
    for (std::size_t jj = 0; jj < g.rollnumbers.size(); ++jj)
      if (g.rc_chamber[jj] == bit) rcs.push_back(jj);
    for (std::size_t k = 0; k < g.members.size(); ++k)
      if ((g.voted_chambers(k) & bit) != 0) rows.push_back(k);
    if (rows.empty()) continue;
    Congress b;
    b.number = g.number;
    for (const std::size_t k : rows) b.members.push_back(g.members[k]);
    for (const std::size_t jj : rcs) b.rollnumbers.push_back(g.rollnumbers[jj]);
    b.digits.reserve(rows.size() * rcs.size());
    for (const std::size_t k : rows)
      for (const std::size_t jj : rcs) b.digits.push_back(g.digit(k, jj));
    ch.blocks.congresses.push_back(std::move(b));
    ch.congress.push_back(gi);
    ch.rows.push_back(std::move(rows));
  }
  for (const Congress& b : ch.blocks.congresses) ch.x.push_back(scale_congress(b, dims));
  return ch;
}

// Whether `rule` fixes the sign of dimension 1 in some block of the chain.
bool rule_applies(const Chain& ch, const Orientation& rule) {
  if (rule.kind == Orientation::kDefault) return false;
  for (std::size_t b = 0; b < ch.x.size(); ++b)
    if (anchor_sign(ch.blocks.congresses[b], ch.x[b], rule) != 0) return true;
  return false;
}

// Each member's mean place on dimension d over the blocks of a chain.
std::map<int, std::pair<double, int>> chain_means(const Chain& ch, std::size_t d) {
  std::map<int, std::pair<double, int>> m;
  for (std::size_t q = 0; q < ch.x.size(); ++q)
    for (std::size_t k = 0; k < ch.x[q].size(); ++k) {
      auto& [sum, n] = m[ch.blocks.congresses[q].members[k].id];
      sum += ch.x[q][k][d];
      ++n;
    }
  return m;
}

// Moves the chain `follows` onto the scale of `leads` on dimension d by
// the members both hold (their mean places): the shift of their means and,
// with three or more who differ, the ratio of their spreads (kept within
// 1/2 to 2, the two chains being scaled alike to begin with).
void fit_chain(const Chain& leads, Chain& follows, std::size_t d) {
  const auto ml = chain_means(leads, d), mf = chain_means(follows, d);
  std::vector<std::pair<double, double>> p;  // (follows, leads)
  for (const auto& [id, s] : mf) {
    const auto it = ml.find(id);
    if (it != ml.end()) p.emplace_back(s.first / s.second, it->second.first / it->second.second);
  }
  if (p.empty()) return;
  double a = 0, b = 0;
  for (const auto& [f, l] : p) {
    a += f;
    b += l;
  }
  const double n = static_cast<double>(p.size());
  a /= n;
  b /= n;
  double saa = 0, sbb = 0;
  for (const auto& [f, l] : p) {
    saa += (f - a) * (f - a);
    sbb += (l - b) * (l - b);
  }
  double scale = 1.0;
  if (p.size() >= 3 && saa > 0 && sbb > 0) scale = std::clamp(std::sqrt(sbb / saa), 0.5, 2.0);
  for (Coords& c : follows.x)
    for (auto& x : c) x[d] = b + scale * (x[d] - a);
}

// The sign of the agreement of two chains on dimension d over the members
// both hold (each at his mean place in the chain); 0 when they share none.
int chain_agreement(const Chain& a, const Chain& b, std::size_t d) {
  const auto ma = chain_means(a, d), mb = chain_means(b, d);
  Congress ga, gb;
  Coords xa, xb;
  for (const auto& [id, s] : ma) {
    const auto it = mb.find(id);
    if (it == mb.end()) continue;
    Member m;
    m.id = id;
    ga.members.push_back(m);
    gb.members.push_back(m);
    std::array<double, 2> pa{0, 0}, pb{0, 0};
    pa.at(d) = s.first / s.second;
    pb.at(d) = it->second.first / it->second.second;
    xa.push_back(pa);
    xb.push_back(pb);
  }
  return agreement_sign(ga, xa, gb, xb, d);
}

std::vector<Coords> two_chamber_starts(const Legislature& leg, int dims, const Orientation& orient) {
  Chain house = chamber_chain(leg, kHouse, dims), senate = chamber_chain(leg, kSenate, dims);
  orient_coordinates(house.blocks, house.x, dims, orient);
  orient_coordinates(senate.blocks, senate.x, dims, orient);
  const bool in_house = rule_applies(house, orient), in_senate = rule_applies(senate, orient);
  // The chain that follows: the Senate's, unless only it holds the rule.
  Chain& follows = in_senate && !in_house ? house : senate;
  const Chain& leads = &follows == &house ? senate : house;
  const bool fixed = &follows == &house ? in_house : in_senate;
  for (std::size_t d = 0; d < to_size(dims); ++d) {
    if (!(d == 0 && fixed) && chain_agreement(leads, follows, d) < 0)
      for (Coords& c : follows.x) flip(c, d);
    const std::vector<Coords> before = follows.x;
    fit_chain(leads, follows, d);
    // The shift kept only where it leaves the rule's sign in every congress.
    if (d == 0 && fixed)
      for (std::size_t q = 0; q < follows.x.size(); ++q)
        if (anchor_sign(follows.blocks.congresses[q], follows.x[q], orient) < 0) {
          follows.x = before;
          break;
        }
  }
  std::vector<Coords> x(leg.congresses.size());
  std::vector<std::vector<int>> count(leg.congresses.size());
  for (std::size_t gi = 0; gi < x.size(); ++gi) {
    x[gi].assign(leg.congresses[gi].members.size(), {0.0, 0.0});
    count[gi].assign(leg.congresses[gi].members.size(), 0);
  }
  for (const Chain* ch : {&house, &senate})
    for (std::size_t q = 0; q < ch->x.size(); ++q) {
      const std::size_t gi = ch->congress[q];
      for (std::size_t r = 0; r < ch->rows[q].size(); ++r) {
        const std::size_t k = ch->rows[q][r];
        x[gi][k][0] += ch->x[q][r][0];
        x[gi][k][1] += ch->x[q][r][1];
        ++count[gi][k];
      }
    }
  double largest = 0;
  for (std::size_t gi = 0; gi < x.size(); ++gi)
    for (std::size_t k = 0; k < x[gi].size(); ++k) {
      if (count[gi][k] > 1)
        for (double& v : x[gi][k]) v /= static_cast<double>(count[gi][k]);
      largest = std::max(largest, std::hypot(x[gi][k][0], x[gi][k][1]));
    }
  // The fit may carry the Senate's places beyond the largest norm.
  if (largest > kLargestNorm)
    for (Coords& c : x)
      for (auto& p : c) {
        p[0] *= kLargestNorm / largest;
        p[1] *= kLargestNorm / largest;
      }
  return x;
}

}  // namespace

std::vector<Coords> start_coordinates(const Legislature& leg, int dims, const Orientation& orient) {
  if (leg.two_chambers) return two_chamber_starts(leg, dims, orient);
  std::vector<Coords> x(leg.congresses.size());
  for (std::size_t g = 0; g < x.size(); ++g) x[g] = scale_congress(leg.congresses[g], dims);
  orient_coordinates(leg, x, dims, orient);
  return x;
}

}  // namespace kestal::import
