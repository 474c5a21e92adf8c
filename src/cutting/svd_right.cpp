// Right singular vectors of a single-precision matrix (LAPACK's sgesvd).
#include <cassert>
#include <string>

#include "cutting/cutting.hpp"
#include "records/stop.hpp"

namespace kestal {

int svd_right(int n, int D, real* W, real* vt, LapackWork& work) {
  assert(n >= 1 && D >= 1);
  const int info = lapack_right_singular_vectors(n, D, W, vt, work);
  if (info > 0) {
    warn("singular value decomposition did not converge (sgesvd info " + std::to_string(info) +
         "); the cutting-plane search goes on with the vectors it returned");
  }
  return info;
}

}  // namespace kestal
