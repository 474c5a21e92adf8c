// The normal tables of the tests' store, built on the first call (store_reset()
// keeps them; no test writes them). The routines under test read st.tab.
#pragma once

#include "likelihood/likelihood.hpp"
#include "support/test_run.hpp"

namespace kestal::testing {

inline const NormalTables& tables() {
  if (st.tab.pair.empty()) build_normal_tables(st.tab);
  return st.tab;
}

}  // namespace kestal::testing
