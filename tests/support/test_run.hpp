// The run state the unit tests build into and hand to the routines under
// test: one store, one set of files and a one-thread team, shared by the
// tests of a binary (each test sets up what it reads).
#pragma once

#include <gtest/gtest.h>

#include <string>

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

// Back to the program-start state (all zero).
inline void store_reset() { st = Store(); }

}  // namespace kestal

namespace kestal::testing {

// The stop `action` must end with: its status and a text its message holds.
template <class Action>
::testing::AssertionResult stops_with(Action&& action, int status, const std::string& text) {
  try {
    action();
  } catch (const Stop& s) {
    if (s.status() == status && s.message.find(text) != std::string::npos)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "stopped with status " << s.status() << ": " << s.message;
  }
  return ::testing::AssertionFailure() << "did not stop";
}

}  // namespace kestal::testing
