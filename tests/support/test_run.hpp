// The run state a unit test builds into and hands to the routines under
// test: its own store and files, made fresh for each test by the fixture
// RunTest (nothing of a run outlives its test or is shared between tests).
#pragma once

#include <gtest/gtest.h>

#include "records/run_files.hpp"
#include "store/store.hpp"

namespace kestal::testing {

// A test with a store and files of its own, in the program-start state (all
// zero, files closed).
class RunTest : public ::testing::Test {
 protected:
  Store st;
  Files files;
};

}  // namespace kestal::testing
