// vote_value: one vote's probability with the roundings of total_loglik.
//
// The whole-matrix evaluation forms every vote in blocks (its exponentials
// taken together by sexp_block, which has exactly sexp's bits); this is the
// same arithmetic for a single vote, in the same order: a test holds it to
// the evaluation's row totals bit for bit.
#include <cmath>

#include "likelihood/likelihood.hpp"

namespace kestal {

VoteValue vote_value(const NormalTables& tab, int ns, const real* w, const real* x, const real* mid,
                     const real* spr, bool yea) {
  ext sc = 0, so = 0;
  for (int d = 0; d < ns; ++d) {
    const ext wd = static_cast<ext>(w[d]);
    const ext w2 = wd * wd;
    const ext dy = static_cast<ext>(x[d]) - static_cast<ext>(mid[d]) + static_cast<ext>(spr[d]);
    const ext dn = static_cast<ext>(x[d]) - static_cast<ext>(mid[d]) - static_cast<ext>(spr[d]);
    const real a = sgl(dy * dy);
    const real b = sgl(dn * dn);
    sc = sc + w2 * static_cast<ext>(yea ? a : b);
    so = so + w2 * static_cast<ext>(yea ? b : a);
  }
  const real uc = sgl(-sc);
  const real uo = sgl(-so);
  const real ec = sexp(static_cast<ext>(uc));
  const real eo = sexp(static_cast<ext>(uo));
  const ext z = static_cast<ext>(w[ns]) * (static_cast<ext>(ec) - static_cast<ext>(eo));
  const TableValue tv = table_lookup(tab, z);
  return VoteValue{tv.p, tv.lp, std::fabs(uc) <= std::fabs(uo)};
}

}  // namespace kestal
