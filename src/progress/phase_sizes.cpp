#include "progress/phase_sizes.hpp"

#include <algorithm>

namespace kestal {

long long rollcalls_in_range(const Store& s) {
  long long n = 0;
  for (int c = std::max(s.nfirst, 1); c <= std::min(s.nlast, kMaxCongress); ++c)
    n += std::max(s.kcong(c, 2), 0);
  return n;
}

long long legislators_in_range(const Store& s) {
  long long n = 0;
  const int clo = std::max(s.nfirst, 1);
  const int chi = std::min(s.nlast, s.maxcong());
  if (!s.indexed()) return 0;
  for (int v = 1; v <= kMaxId; ++v) {
    if (s.uid_of(v) == 0) continue;
    for (int c = clo; c <= chi; ++c) {
      if (s.rowof(v, c) != 0) {
        ++n;
        break;
      }
    }
  }
  return n;
}

}  // namespace kestal
