// A check for a routine that must stop the run.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "records/records.hpp"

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
