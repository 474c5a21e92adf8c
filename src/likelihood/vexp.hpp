// The single-precision exponential float(exp(double(x))) in a form the
// compiler can vectorise, with exactly the bits of the C library's exp rounded
// once to single.
//
// vexp_core forms exp(x) in double: with n = round(64 x / ln 2) and
// r = x - n ln 2 / 64 (|r| <= ln 2 / 128), exp(x) = 2^(n div 64) *
// 2^((n mod 64) / 64) * exp(r), the middle factor from a table of 64 doubles
// and exp(r) from its Taylor polynomial of degree 5. Its relative error stays
// within a few units in the last place of a double, so rounding it to single
// gives the library's single result unless the double lies close to a point
// halfway between two singles. vexp_unsure names those lanes, and every
// argument outside [-87, 0] (or not a number); the caller recomputes them with
// sexp. The pair is exact for every single-precision argument: a test runs
// every float in [-87, 0] against sexp.
//
// Every step is plain double arithmetic and integer work on bit patterns,
// without a branch, so that a loop over lanes vectorises.
#pragma once

#include <bit>
#include <cstdint>

#include "store/precision.hpp"

namespace kestal {

namespace vexp_detail {

// 2^(j / 64), j = 0..63, each the double nearest the true value.
inline constexpr double kExp2j[64] = {
    0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0,
    0x1.0b5586cf9890fp+0, 0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0,
    0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0, 0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0,
    0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0, 0x1.2d285a6e4030bp+0,
    0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0,
    0x1.4bfdad5362a27p+0, 0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0,
    0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0, 0x1.6247eb03a5585p+0, 0x1.6623882552225p+0,
    0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0, 0x1.75feb564267c9p+0,
    0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
    0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e50p+0,
    0x1.9c49182a3f090p+0, 0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0,
    0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0, 0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0,
    0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0, 0x1.d072d4a07897cp+0,
    0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
    0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e4540p+0, 0x1.fa7c1819e90d8p+0,
};

inline constexpr double kShift = 0x1.8p52;                // adding it rounds to an integer
inline constexpr double kInvLn2N = 0x1.71547652b82fep+6;  // 64 / ln 2
inline constexpr double kLn2HiN = 0x1.62e42fef00000p-7;   // ln 2 / 64, leading 33 bits
inline constexpr double kLn2LoN = 0x1.473de6af278edp-40;  // ln 2 / 64 - kLn2HiN
inline constexpr double kC2 = 1.0 / 2.0;
inline constexpr double kC3 = 1.0 / 6.0;
inline constexpr double kC4 = 1.0 / 24.0;
inline constexpr double kC5 = 1.0 / 120.0;

// Half a single's last place is 2^28 last places of a double in the same
// binade: a double whose low 29 fraction bits lie within kBand of 2^28 is too
// close to a rounding midpoint to trust.
inline constexpr std::int64_t kHalfSingle = std::int64_t{1} << 28;
inline constexpr std::int64_t kLow29 = (std::int64_t{1} << 29) - 1;
inline constexpr std::int64_t kBand = 64;

}  // namespace vexp_detail

// Lowest argument the vector form covers (exp(-87) is a normal single).
inline constexpr double kVexpLowest = -87.0;

// The two halves of vexp_core, for kernels that look the table up for a
// block of lanes at once: vexp_reduce gives n (the table entry is
// kExp2j[n & 63]) and returns exp(r) - 1; vexp_scale forms the result from
// the entry. vexp_core(x) is vexp_scale(kExp2j[n & 63], vexp_reduce(x, n), n).
inline double vexp_reduce(double x, std::int64_t& n) {
  using namespace vexp_detail;
  const double t = x * kInvLn2N + kShift;
  const double kd = t - kShift;  // n, exactly
  n = std::bit_cast<std::int64_t>(t) - std::bit_cast<std::int64_t>(kShift);
  const double r = (x - kd * kLn2HiN) - kd * kLn2LoN;
  return r + (r * r) * (kC2 + r * (kC3 + r * (kC4 + r * kC5)));  // exp(r) - 1
}

inline double vexp_scale(double tj, double p, std::int64_t n) {
  const double y = tj + tj * p;  // within (0.99, 2)
  // Times 2^(n div 64): the exponent added into the bit pattern.
  const std::uint64_t scale = static_cast<std::uint64_t>(n - (n & 63)) << 46;
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(y) + scale);
}

// exp(x) in double for x in [-87, 0]; meaningless (but harmless: the table
// index is masked) elsewhere.
inline double vexp_core(double x) {
  std::int64_t n = 0;
  const double p = vexp_reduce(x, n);
  return vexp_scale(vexp_detail::kExp2j[n & 63], p, n);
}

// 1 when float(y), y = vexp_core(x), might differ from sexp(x): x outside
// [-87, 0] or not a number, or y near a single-precision rounding midpoint.
inline std::int64_t vexp_unsure(double x, double y) {
  using namespace vexp_detail;
  // Bitwise operators, not && and ||: no branch in a loop over lanes.
  const std::int64_t off = (std::bit_cast<std::int64_t>(y) & kLow29) - kHalfSingle;
  const std::int64_t near_mid =
      static_cast<std::uint64_t>(off + kBand) <= static_cast<std::uint64_t>(2 * kBand);
  const std::int64_t inside =
      static_cast<std::int64_t>(x >= kVexpLowest) & static_cast<std::int64_t>(x <= 0.0);
  return near_mid | (inside ^ 1);
}

// The scalar form: the vector core where it is sure, sexp otherwise.
inline real vexp_single(real x) {
  const double xd = static_cast<double>(x);
  const double y = vexp_core(xd);
  return vexp_unsure(xd, y) ? sexp(xd) : static_cast<real>(y);
}

// The single-precision exponentials of the two outcomes' u in every lane of
// a trial block: ea[t] = sexp(ua[t]), eb[t] = sexp(ub[t]), exactly. The
// vector core serves when it is sure of every lane; one unsure lane sends
// the block to the scalar form. Inlined into the kernels' lane loops, so
// that it is built for their instruction sets.
template <int L>
[[gnu::always_inline]] inline void sexp_outcomes(const real (&ua)[L], const real (&ub)[L], real (&ea)[L],
                                                 real (&eb)[L]) {
  std::int64_t unsure = 0;
  for (int t = 0; t < L; ++t) {
    const double xa = static_cast<double>(ua[t]);
    const double xb = static_cast<double>(ub[t]);
    const double va = vexp_core(xa);
    const double vb = vexp_core(xb);
    unsure |= vexp_unsure(xa, va) | vexp_unsure(xb, vb);
    ea[t] = static_cast<real>(va);
    eb[t] = static_cast<real>(vb);
  }
  if (unsure) {
    for (int t = 0; t < L; ++t) {
      ea[t] = vexp_single(ua[t]);
      eb[t] = vexp_single(ub[t]);
    }
  }
}

// Double arguments. Nothing in vexp_core needs a single-precision x: for
// |x| <= 87 the integer n stays below 2^13, so n times kLn2HiN (33 bits) is
// exact and, x lying within ln 2 / 128 of it, x minus that product is exact
// as well (Sterbenz); r is then off by one rounding of r, a few 2^-61 at
// most. What remains is the truncated series, (ln 2 / 128)^6 / 720 < 2^-54.6
// relative, the table entry (half a place), p's roundings (below 2^-60) and
// the two roundings of tj + tj p (half a place and less): under two places
// of a double in all. The library's exp is within one place, so the two
// doubles lie under three places apart, and float() of each is the same
// single unless a rounding midpoint lies between them; vexp_unsure flags
// every y within kBand = 64 places of a midpoint, so it covers double
// arguments as it covers single ones. The test checks the core against the
// library on random and edge doubles, and that arguments whose exponential
// lies on or next to a midpoint are flagged.

// float(exp(x)) for a double x: the vector core where it is sure, sexp
// otherwise.
inline real vexp_double(double x) {
  const double y = vexp_core(x);
  return vexp_unsure(x, y) ? sexp(x) : static_cast<real>(y);
}

// out[t] = sexp(x[t]) for t < n, exactly: the vector core over all of x, then
// sexp for each unsure lane. Built for each instruction set (vexp.cpp); the
// full kernels call it once per block of votes.
void sexp_block(const double* x, real* out, int n);
// The same for single-precision arguments (widened exactly to double).
void sexp_block(const real* x, real* out, int n);

}  // namespace kestal
