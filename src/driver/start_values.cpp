// The start values of a roll call on pass 1, from its cutting point (one
// dimension) or cutting plane (two dimensions).
#include <algorithm>

#include "driver/phases.hpp"
#include "likelihood/unit_circle.hpp"

namespace kestal {

void start_from_cutpoints(ext p1, ext p2, real cut1, real cut2, real& tspr, real& tmid) {
  real cut;
  if (p1 >= p2) {
    tspr = 0.5f;
    cut = cut1;
  } else {
    tspr = -0.5f;
    cut = cut2;
  }
  // A cutting point beyond the unit interval becomes its sign.
  if (cut > 1.0f) cut = 1.0f;
  if (cut < -1.0f) cut = -1.0f;
  tmid = cut;
}

void start_from_cutplane(int ns, CutPlane& plane, real* tmid, real* tspr) {
  // The normal is turned to point along the first axis' positive side; the
  // cutting point and the polarity turn with it. A first component of
  // exactly 0 is left as it is.
  real* znorm = plane.normal.data();
  if (znorm[0] < 0) {
    for (int d = 0; d < ns; ++d) znorm[d] = -znorm[d];
    plane.cut = -plane.cut;
    std::swap(plane.below_code, plane.above_code);
  }
  for (int d = 0; d < ns; ++d) {
    tmid[d] = sgl(static_cast<ext>(plane.cut) * static_cast<ext>(znorm[d]));
    if (plane.below_code == 1)
      tspr[d] = sgl(0.5 * static_cast<ext>(znorm[d]));  // yea predicted below the cut
    if (plane.above_code == 1) tspr[d] = sgl(-0.5 * static_cast<ext>(znorm[d]));
  }
  onto_unit_circle(tmid, ns);
}

}  // namespace kestal
