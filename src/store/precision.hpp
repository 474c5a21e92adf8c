// Precision of the program's numbers, declared once.
//
// Stored values are single precision (`real`); sums over votes, probit arguments
// and ratios are formed in `ext` (IEEE double). Every point where an extended
// value is stored in single precision goes through `sgl`, so one search for
// "sgl(" finds every rounding point. Single-precision exp, log, erf and sqrt are
// the double functions rounded once.
#pragma once

#include <cmath>

namespace kestal {

using real = float;  // single precision
using ext = double;  // extended precision

// The one rounding helper: an extended value stored in single precision.
inline real sgl(ext x) { return static_cast<real>(x); }

inline real sexp(ext x) { return static_cast<real>(std::exp(x)); }
inline real slog(ext x) { return static_cast<real>(std::log(x)); }
inline real serf(ext x) { return static_cast<real>(std::erf(x)); }
inline real ssqrt(ext x) { return static_cast<real>(std::sqrt(x)); }

// "Term formed in extended precision and added into a single-precision
// accumulator": acc = float(double(acc) + term).
inline void acc_add(real& acc, ext term) { acc = sgl(static_cast<ext>(acc) + term); }

}  // namespace kestal
