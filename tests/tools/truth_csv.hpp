// Reading the simulator's truth files (CSV with a header line) in the tests.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.hpp"

namespace kestal::testing {

inline std::vector<std::string> split_csv(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream s(line);
  for (std::string f; std::getline(s, f, ',');) out.push_back(f);
  return out;
}

// A CSV file without its header line, as rows of numbers.
inline std::vector<std::vector<double>> read_csv(const std::filesystem::path& p) {
  std::vector<std::vector<double>> rows;
  const auto lines = read_lines(p);
  for (std::size_t n = 1; n < lines.size(); ++n) {
    if (lines[n].empty()) continue;
    std::vector<double> r;
    for (const auto& f : split_csv(lines[n])) r.push_back(std::stod(f));
    rows.push_back(r);
  }
  return rows;
}

}  // namespace kestal::testing
