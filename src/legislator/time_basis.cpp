#include "legislator/legislator.hpp"

namespace kestal {

int time_basis(const Store& st, int id, Basis& tbasis) {
  const int nfirst = st.nfirst;
  const int nlast = st.nlast;
  int nserv = 0;
  for (int c = nfirst; c <= nlast; ++c) nserv += st.present(id, c) ? 1 : 0;
  if (nserv > kBasisRows) nserv = kBasisRows;  // cannot happen: one row per congress number

  // Evenly spaced on [-1, 1] over the served congresses only: gaps in service
  // do not enter. A single congress sits at -1.
  const ext step = nserv >= 2 ? 2.0 / static_cast<ext>(nserv - 1) : 0.0;
  for (int l = 1; l <= nserv; ++l) {
    const ext t = -1.0 + static_cast<ext>(l - 1) * step;
    tbasis(l, 1) = 1.0f;
    tbasis(l, 2) = sgl(t);
    tbasis(l, 3) = sgl((3.0 * (t * t) - 1.0) / 2.0);
    tbasis(l, 4) = sgl((5.0 * (t * t * t) - 3.0 * t) / 2.0);
  }
  return nserv;
}

}  // namespace kestal
