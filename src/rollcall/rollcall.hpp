// The roll-call likelihood kernel and the roll-call estimation.
//
// tmid, tspr, gspr, gmid point to element 1 of vectors of ns entries.
// The kernel reads the congress's flags by roll call (st.lcol(c, jj)) and the
// positions xleg(off + k, d) for k = 1..nl, and returns the classification
// counters of the point it evaluated.
#pragma once

#include "store/store.hpp"

namespace kestal {

Counts prollc2(const Store& st, int c, int jj, int nl, int& nv, int off, real& loglik, const real* tmid,
               const real* tspr, real* gspr, real* gmid, const NormalTables& tab);

// The kernel's log-likelihood, vote count and classification counters
// without the direction sums: the same values as prollc2, for trial points.
Counts prollc2_value(const Store& st, int c, int jj, int nl, int& nv, int off, real& loglik, const real* tmid,
                     const real* tspr, const NormalTables& tab);

// Returns the counters of the estimate.
Counts rcint2(const Store& st, int c, int jj, int nl, int& nv, int off, real& loglik, real* tmid, real* tspr,
              const NormalTables& tab);

}  // namespace kestal
