#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "simulate/simulate.hpp"

namespace kestal::sim {
namespace {

struct State {
  int code;
  const char* name;  // at most 7 characters
};

// State codes, ascending. Codes 40-49, 51, 53 and 54 form tally region 1; the
// others region 2.
constexpr State kStates[] = {
    {1, "ARDEN"},    {2, "BELMONT"},  {3, "CALDER"},   {4, "DUNMORE"},  {5, "ELSTON"},  {6, "FAIRLEA"},
    {11, "GRANBY"},  {12, "HALTON"},  {13, "IRVINE"},  {14, "JASPER"},  {21, "KELSO"},  {22, "LINDON"},
    {23, "MARLOW"},  {24, "NORBURY"}, {25, "OAKHAM"},  {31, "PELHAM"},  {32, "QUARRY"}, {33, "RADNOR"},
    {34, "SELBY"},   {35, "TARVIN"},  {40, "UPTON"},   {41, "VALEMOR"}, {42, "WEXLEY"}, {43, "YARDLEY"},
    {44, "ZENNOR"},  {45, "ASHBY"},   {46, "BRAMLEY"}, {47, "CROFTON"}, {48, "DALBY"},  {49, "EASTON"},
    {51, "FENWICK"}, {53, "GARSTON"}, {54, "HEXHAM"},  {61, "ILKLEY"},  {62, "KIRKBY"}, {63, "LUDLOW"},
    {64, "MORETON"}, {71, "NEWLYN"},  {72, "OTLEY"},   {81, "PENRITH"}};
constexpr int kNumStates = sizeof kStates / sizeof kStates[0];

std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// An uppercase surname of two or three syllables, at most 11 characters.
std::string draw_name(Rng& rng) {
  static const char* const syl[] = {"BAR", "KEN", "LO",  "MOR", "TI",  "SAN", "DER", "WEL",
                                    "HAM", "SON", "RIK", "ANS", "GOR", "DA",  "VIN", "TON",
                                    "BEL", "CRA", "FIN", "LEY", "MA",  "NOR", "PER", "STA"};
  constexpr int n = sizeof syl / sizeof syl[0];
  int parts = 2 + rng.below(2);
  std::string s;
  for (int p = 0; p < parts; ++p) s += syl[rng.below(n)];
  if (s.size() > 11) s.resize(11);
  return padded(s, 11);
}

// Time values of nserv served congresses: evenly spaced on [-1, 1].
double time_value(int l, int nserv) {  // l = 1..nserv
  if (nserv == 1) return -1.0;
  return -1.0 + (l - 1) * (2.0 / (nserv - 1));
}

// True positions must stay well inside the unit circle.
constexpr double kMaxRadius = 0.85;

void draw_path(Rng& rng, const Options& opt, Legislator& L) {
  const int nserv = static_cast<int>(L.served.size());
  const double centre = (L.party == 100 ? -0.4 : 0.4) + (L.first_chamber == 2 ? opt.senate_shift : 0.0);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    for (auto& dim : L.coef)
      for (double& c : dim) c = 0;
    L.coef[0][0] = centre + 0.15 * rng.normal();
    if (opt.dims == 2) L.coef[1][0] = 0.25 * rng.normal();
    for (int k = 1; k <= opt.degree; ++k)
      for (int d = 0; d < opt.dims; ++d) L.coef[d][k] = (0.08 / k) * rng.normal();
    bool inside = true;
    for (int l = 1; l <= nserv && inside; ++l) {
      double p[4];
      legendre(time_value(l, nserv), p);
      double r2 = 0;
      for (int d = 0; d < 2; ++d) {
        double x = 0;
        for (int k = 0; k < 4; ++k) x += L.coef[d][k] * p[k];
        r2 += x * x;
      }
      inside = r2 <= kMaxRadius * kMaxRadius;
    }
    if (inside) return;
  }
  // Practically unreachable: fall back to the party centre.
  for (auto& dim : L.coef)
    for (double& c : dim) c = 0;
  L.coef[0][0] = centre;
}

// New members of a legislature: identification numbers of five digits,
// ascending by random steps (at most 9, fewer when `most` members could be
// drawn), unique; a party and a name each. The random numbers are drawn in
// this order: the first number at construction, then per member its step,
// its party and its name.
class NewMembers {
 public:
  NewMembers(Rng& rng, long most, Legislature& out)
      : rng_(rng),
        out_(out),
        max_step_(static_cast<int>(std::max(1L, std::min(9L, 89000L / most)))),
        next_id_(10000 + rng.below(1000)) {}
  // Adds a member to out.legislators and returns its index there.
  int operator()() {
    Legislator L;
    L.id = next_id_;
    next_id_ += 1 + rng_.below(max_step_);
    L.party = rng_.chance(0.5) ? 100 : 200;
    L.name = draw_name(rng_);
    out_.legislators.push_back(L);
    return static_cast<int>(out_.legislators.size()) - 1;
  }

 private:
  Rng& rng_;
  Legislature& out_;
  int max_step_;
  int next_id_;
};

// A seat: its state (index into kStates), district and chamber (1 House,
// 2 Senate).
struct Seat {
  int state = 0, dist = 0, chamber = 1;
};

// The row of congress c for the member at index `leg` holding `seat`.
Row seat_row(int c, int leg, const Seat& seat) {
  Row r;
  r.congress = c;
  r.leg = leg;
  r.state = kStates[seat.state].code;
  r.stname = padded(kStates[seat.state].name, 7);
  r.dist = seat.dist;
  r.chamber = seat.chamber;
  return r;
}

// Who holds each seat in each congress.
void draw_service(Rng& rng, const Options& opt, Legislature& out) {
  const int nseat = opt.legislators;
  // Seat s: state kStates[s % kNumStates], district s / kNumStates + 1. Rows of a
  // congress are ordered by state code, then district.
  std::vector<int> seat_state(nseat), seat_dist(nseat);
  for (int s = 0; s < nseat; ++s) {
    seat_state[s] = s % kNumStates;
    seat_dist[s] = s / kNumStates + 1;
  }
  std::vector<int> order(nseat);
  for (int s = 0; s < nseat; ++s) order[s] = s;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return seat_state[a] != seat_state[b] ? seat_state[a] < seat_state[b] : seat_dist[a] < seat_dist[b];
  });

  NewMembers new_member(rng, static_cast<long>(opt.congresses) * nseat, out);

  std::vector<int> holder(nseat, -1);
  std::vector<std::vector<int>> former(kNumStates);  // not serving, by state
  for (int ci = 0; ci < opt.congresses; ++ci) {
    const int c = opt.first_congress + ci;
    std::vector<std::pair<int, int>> leaving;  // member, state index
    for (int s = 0; s < nseat; ++s) {
      if (holder[s] >= 0 && !rng.chance(opt.turnover)) continue;
      if (holder[s] >= 0) leaving.emplace_back(holder[s], seat_state[s]);
      auto& pool = former[seat_state[s]];
      if (!pool.empty() && rng.chance(0.3)) {
        int pick = rng.below(static_cast<int>(pool.size()));
        holder[s] = pool[pick];
        pool.erase(pool.begin() + pick);
      } else {
        holder[s] = new_member();
      }
    }
    // A member who left may come back from the congress after next on.
    for (auto [m, st] : leaving) former[st].push_back(m);
    Congress cg;
    cg.number = c;
    for (int s : order) {
      cg.rows.push_back(seat_row(c, holder[s], Seat{seat_state[s], seat_dist[s], 1}));
      out.legislators[holder[s]].served.push_back(c);
    }
    out.congresses.push_back(std::move(cg));
  }
}

// Two chambers: a House of opt.legislators seats and a Senate of
// opt.senators (district 0), both turning over as in one chamber; an open
// Senate seat goes with chance opt.move to a sitting House member (whose
// House seat then opens), else to a new or a returning member of its state.
// Rows: the House's, then the Senate's, each by state and district.
void draw_service_two(Rng& rng, const Options& opt, Legislature& out) {
  const int nhouse = opt.legislators, nseat = opt.legislators + opt.senators;
  std::vector<int> seat_state(nseat), seat_dist(nseat), seat_chamber(nseat);
  for (int s = 0; s < nseat; ++s) {
    const bool house = s < nhouse;
    const int q = house ? s : s - nhouse;
    seat_state[s] = q % kNumStates;
    seat_dist[s] = house ? q / kNumStates + 1 : 0;
    seat_chamber[s] = house ? 1 : 2;
  }
  std::vector<int> order(nseat);
  for (int s = 0; s < nseat; ++s) order[s] = s;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (seat_chamber[a] != seat_chamber[b]) return seat_chamber[a] < seat_chamber[b];
    return seat_state[a] != seat_state[b] ? seat_state[a] < seat_state[b] : seat_dist[a] < seat_dist[b];
  });
  NewMembers new_member(rng, static_cast<long>(opt.congresses) * nseat, out);
  std::vector<int> holder(nseat, -1);
  std::vector<std::vector<int>> former(kNumStates);
  for (int ci = 0; ci < opt.congresses; ++ci) {
    const int c = opt.first_congress + ci;
    std::vector<std::pair<int, int>> leaving;
    const auto fill = [&](int s) {
      auto& pool = former[seat_state[s]];
      if (!pool.empty() && rng.chance(0.3)) {
        const int pick = rng.below(static_cast<int>(pool.size()));
        holder[s] = pool[pick];
        pool.erase(pool.begin() + pick);
      } else {
        holder[s] = new_member();
      }
    };
    std::vector<bool> open(nseat, false);
    for (int s = 0; s < nseat; ++s) {
      if (holder[s] >= 0 && !rng.chance(opt.turnover)) continue;
      if (holder[s] >= 0) leaving.emplace_back(holder[s], seat_state[s]);
      holder[s] = -1;
      open[s] = true;
    }
    // The Senate's open seats first: a House member who moves opens his.
    for (int s = nhouse; s < nseat; ++s) {
      if (!open[s]) continue;
      if (ci > 0 && rng.chance(opt.move)) {
        std::vector<int> sitting;
        for (int h = 0; h < nhouse; ++h)
          if (holder[h] >= 0) sitting.push_back(h);
        if (!sitting.empty()) {
          const int h = sitting[rng.below(static_cast<int>(sitting.size()))];
          holder[s] = holder[h];
          holder[h] = -1;
          open[h] = true;
          continue;
        }
      }
      fill(s);
    }
    for (int s = 0; s < nhouse; ++s)
      if (open[s]) fill(s);
    for (auto [m, st] : leaving) former[st].push_back(m);
    Congress cg;
    cg.number = c;
    for (int s : order) {
      cg.rows.push_back(seat_row(c, holder[s], Seat{seat_state[s], seat_dist[s], seat_chamber[s]}));
      Legislator& m = out.legislators[holder[s]];
      if (m.served.empty()) m.first_chamber = seat_chamber[s];
      m.served.push_back(c);
    }
    out.congresses.push_back(std::move(cg));
  }
}

void draw_rollcalls(Rng& rng, const Options& opt, Congress& cg, int count, int chamber) {
  for (int jj = 1; jj <= count; ++jj) {
    RollCall rc;
    rc.congress = cg.number;
    rc.number = jj;
    rc.chamber = chamber;
    const double r = rng.uniform(0.15, 0.6);
    if (opt.dims == 1) {
      rc.mid[0] = rng.uniform(-0.6, 0.6);
      rc.spr[0] = rng.chance(0.5) ? r : -r;
    } else {
      // Midpoint uniform on the disc of radius 0.6, spread in any direction.
      const double two_pi = 6.283185307179586;
      const double rm = 0.6 * std::sqrt(rng.uniform());
      const double am = two_pi * rng.uniform();
      const double as = two_pi * rng.uniform();
      rc.mid[0] = rm * std::cos(am);
      rc.mid[1] = rm * std::sin(am);
      rc.spr[0] = r * std::cos(as);
      rc.spr[1] = r * std::sin(as);
    }
    cg.rollcalls.push_back(rc);
  }
}

// Digit of one vote: yea 1-3, nay 4-6 (mostly 1 and 6), not voting 9, 0 or
// blank (mostly 9). Three uniforms per vote whatever the outcome.
char draw_vote(Rng& rng, const Options& opt, double p_yea) {
  const double u_abstain = rng.uniform();
  const double u_vote = rng.uniform();
  const double u_digit = rng.uniform();
  const int which = u_digit < 0.8 ? 0 : (u_digit < 0.9 ? 1 : 2);
  if (u_abstain < opt.abstain) return "90 "[which];
  if (u_vote < p_yea) return "123"[which];
  return "654"[which];
}

}  // namespace

void legendre(double t, double p[4]) {
  p[0] = 1.0;
  p[1] = t;
  p[2] = (3.0 * t * t - 1.0) / 2.0;
  p[3] = (5.0 * t * t * t - 3.0 * t) / 2.0;
}

Legislature draw_legislature(const Options& opt) {
  Rng rng(opt.seed);
  Legislature L;
  if (opt.chambers == 2)
    draw_service_two(rng, opt, L);
  else
    draw_service(rng, opt, L);
  for (Legislator& m : L.legislators) draw_path(rng, opt, m);

  const double w[2] = {1.0, opt.dims == 2 ? opt.weight2 : 0.0};
  for (Congress& cg : L.congresses) {
    // True positions of the rows.
    for (Row& r : cg.rows) {
      const Legislator& m = L.legislators[r.leg];
      const int nserv = static_cast<int>(m.served.size());
      const int l =
          static_cast<int>(std::find(m.served.begin(), m.served.end(), r.congress) - m.served.begin()) + 1;
      r.t = time_value(l, nserv);
      double p[4];
      legendre(r.t, p);
      for (int d = 0; d < 2; ++d) {
        r.x[d] = 0;
        for (int k = 0; k < 4; ++k) r.x[d] += m.coef[d][k] * p[k];
      }
    }
    draw_rollcalls(rng, opt, cg, opt.rollcalls, 1);
    if (opt.chambers == 2) draw_rollcalls(rng, opt, cg, opt.senate_rollcalls, 2);
    // Votes from the model: P(yea) = Phi(beta (exp(u_yea) - exp(u_nay))).
    for (const RollCall& rc : cg.rollcalls) {
      std::string digits;
      for (const Row& r : cg.rows) {
        if (r.chamber != rc.chamber) {  // not a member of the roll call's chamber
          digits += '0';
          continue;
        }
        double u_yea = 0, u_nay = 0;
        for (int d = 0; d < opt.dims; ++d) {
          const double a = r.x[d] - rc.mid[d] + rc.spr[d];
          const double b = r.x[d] - rc.mid[d] - rc.spr[d];
          u_yea -= w[d] * w[d] * a * a;
          u_nay -= w[d] * w[d] * b * b;
        }
        digits += draw_vote(rng, opt, phi_cdf(opt.beta * (std::exp(u_yea) - std::exp(u_nay))));
      }
      cg.votes.push_back(std::move(digits));
    }
  }

  // Start values: truth plus noise (dimension 2 stays 0 in one dimension),
  // a start that the noise carries beyond radius kStartRadius pulled back
  // onto it along its direction, so that it stays inside the unit circle
  // (where the estimation wants its starts) after rounding to 3 decimals,
  // which moves a point by at most 0.0005 sqrt(2).
  constexpr double kStartRadius = 0.999;
  for (Congress& cg : L.congresses) {
    for (Row& r : cg.rows) {
      for (int d = 0; d < opt.dims; ++d) r.start[d] = r.x[d] + opt.start * rng.normal();
      const double norm = std::hypot(r.start[0], opt.dims == 2 ? r.start[1] : 0.0);
      if (norm > kStartRadius)
        for (int d = 0; d < opt.dims; ++d) r.start[d] *= kStartRadius / norm;
    }
    if (opt.rc_start_truth)
      for (RollCall& rc : cg.rollcalls)
        for (int d = 0; d < opt.dims; ++d) {
          rc.start_spr[d] = rc.spr[d] + opt.start * rng.normal();
          rc.start_mid[d] = rc.mid[d] + opt.start * rng.normal();
        }
  }
  return L;
}

}  // namespace kestal::sim
