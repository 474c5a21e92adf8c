// Right singular vectors of a single-precision matrix (LAPACK's sgesvd).
#include <cassert>
#include <string>

#include "cutting/cutting.hpp"

namespace kestal {

// The plane search takes only the last row of vt, the direction in which the centred points spread
// least, as its next normal.
DecompositionStatus svd_right(int n, int D, real* W, real* vt, LapackWork& work) {
  assert(n >= 1 && D >= 1);
  DecompositionStatus status;
  status.info = lapack_right_singular_vectors(n, D, W, vt, work);
  // A positive info adds a message but stops nothing: the caller still reads its normal from vt.
  if (status.info > 0) {
    status.message = "singular value decomposition did not converge (sgesvd info " +
                     std::to_string(status.info) +
                     "); the cutting-plane search goes on with the vectors it returned";
  }
  return status;
}

}  // namespace kestal
