// Shared pieces of the likelihood tests: the normal tables built once, and
// the run's output files collected in memory.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "likelihood/likelihood.hpp"
#include "records/records.hpp"
#include "support/tables.hpp"
#include "support/test_run.hpp"

namespace kestal::testing {

// A test's store and files, with the console, run log and gradient trace
// file in memory.
class MemoryFiles : public RunTest {
 protected:
  void SetUp() override {
    for (OutFile* f : {&files.console, &files.log, &files.grad}) {
      f->close();
      f->open_memory();
    }
  }
  void TearDown() override {
    for (OutFile* f : {&files.console, &files.log, &files.grad}) f->close();
  }
};

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Columns first..last (1-based, inclusive) of a record.
inline std::string cols(const std::string& line, int first, int last) {
  if (static_cast<int>(line.size()) < first) return {};
  return line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

}  // namespace kestal::testing
