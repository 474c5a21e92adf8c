// The run state the unit tests build into and hand to the routines under
// test: one store, one set of files and a one-thread team, shared by the
// tests of a binary (each test sets up what it reads).
#pragma once

#include <utility>

#include "parallel/workers.hpp"
#include "records/records.hpp"
#include "store/store.hpp"

namespace kestal {

inline Store st;
inline Files files;

inline Workers& test_workers() {
  static Workers w(1);
  return w;
}

// Back to the program-start state (all zero), except the normal tables,
// which are built once per test program (support/tables.hpp) and which no
// test writes.
inline void store_reset() {
  NormalTables tab = std::move(st.tab);
  st = Store();
  st.tab = std::move(tab);
}

}  // namespace kestal
