// lines_in_order: the lines of a result file formed in parallel, written in order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "parallel/workers.hpp"

namespace kestal {

// Lines 0..n-1, each formed by form(k) (a std::string, from data that is only
// read while they are formed), handed to emit(k, line) in ascending k on the
// calling thread. The lines are formed by `workers` in blocks of
// `per_block`, a window of two blocks per thread at a time, so that the lines
// waiting stay few; what emit receives does not depend on the team.
template <class Form, class Emit>
void lines_in_order(Workers& workers, std::size_t n, const Form& form, const Emit& emit,
                    std::size_t per_block = 512) {
  const std::size_t nblocks = (n + per_block - 1) / per_block;
  const std::size_t window = 2 * static_cast<std::size_t>(workers.size());
  std::vector<std::vector<std::string>> lines(std::min(window, nblocks));
  for (std::size_t b0 = 0; b0 < nblocks; b0 += window) {
    const std::size_t nb = std::min(window, nblocks - b0);
    workers.for_each(nb, [&](std::size_t q, int) {
      std::vector<std::string>& block = lines[q];
      block.clear();
      const std::size_t first = (b0 + q) * per_block;
      const std::size_t last = std::min(n, first + per_block);
      for (std::size_t k = first; k < last; ++k) block.push_back(form(k));
    });
    for (std::size_t q = 0; q < nb; ++q) {
      const std::size_t first = (b0 + q) * per_block;
      for (std::size_t m = 0; m < lines[q].size(); ++m) emit(first + m, lines[q][m]);
    }
  }
}

}  // namespace kestal
