// The normal tables, built once per test program (store_reset() does not
// touch them; no test writes them).
#pragma once

#include "likelihood/likelihood.hpp"

namespace kestal::testing {

inline const NormalTables& tables() {
  static const NormalTables tab = [] {
    NormalTables t;
    build_normal_tables(t);
    return t;
  }();
  return tab;
}

}  // namespace kestal::testing
