// lines_in_order: the lines of a result file formed in parallel, written in order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "parallel/in_order.hpp"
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
  blocks_in_order<std::vector<std::string>>(
      workers, n, per_block,
      [&form](std::size_t first, std::size_t last, std::vector<std::string>& block) {
        block.clear();
        for (std::size_t k = first; k < last; ++k) block.push_back(form(k));
      },
      [&emit](std::size_t first, const std::vector<std::string>& block) {
        for (std::size_t m = 0; m < block.size(); ++m) emit(first + m, block[m]);
      });
}

}  // namespace kestal
