// The normal tables of a test's store. They are built once per test program
// and never written; each store gets its own copy on the first call.
#pragma once

#include "likelihood/likelihood.hpp"
#include "store/store.hpp"

namespace kestal::testing {

// The tables as build_normal_tables makes them, built on the first call.
inline const NormalTables& built_tables() {
  static const NormalTables tab = [] {
    NormalTables t;
    build_normal_tables(t);
    return t;
  }();
  return tab;
}

// st.tab, filled from built_tables() when empty. The routines under test
// read st.tab.
inline const NormalTables& tables(Store& st) {
  if (st.tab.pair.empty()) st.tab = built_tables();
  return st.tab;
}

}  // namespace kestal::testing
