// The program's one sorting routine: a quicksort of single-precision keys that
// carries an integer companion array, with a sentinel insertion sort for short
// segments. Every search that reads the companion after sorting depends on
// where equal keys end up, so each step below is fixed; another sort stands
// in only where that placement cannot show (sort_projections).
#include <cassert>

#include "cutting/cutting.hpp"

namespace kestal {

namespace {

// Stack of pending segments. Because the smaller part of each split is
// finished first, the depth stays within log2(n) + 1, so 21 levels hold for
// any n up to 2^20.
constexpr int kStackLevels = 21;

// Pivot fraction bounds. The fraction only takes multiples of 1/128 below 1,
// so the comparison with the threshold never meets an equal value.
constexpr real kFractionStart = 0.375f;
constexpr real kFractionHigh = 0.5898437f;  // above this, step down
constexpr real kFractionDown = 0.21875f;    // 7/32
constexpr real kFractionUp = 0.0390625f;    // 5/128

}  // namespace

void rsort(real* keys, int n, int* companion) {
  if (n <= 0) return;
  // One-based access: a(q) is keys[q - 1], b(q) is companion[q - 1].
  auto a = [keys](int q) -> real& { return keys[q - 1]; };
  auto b = [companion](int q) -> int& { return companion[q - 1]; };

  int il[kStackLevels];
  int iu[kStackLevels];
  int i = 1;
  int j = n;
  int m = 1;
  int k = 0;
  int l = 0;
  real t = 0;
  int ty = 0;
  real r = kFractionStart;

  // The labels mirror the steps of the method: adjust (pivot fraction, then
  // partition), partition (fraction unchanged), choose (short segments),
  // pop (next segment from the stack).
  enum class Step { adjust, partition, choose, pop };
  Step step = Step::adjust;

  for (;;) {
    switch (step) {
      case Step::adjust:
        if (i == j) {
          step = Step::pop;
          break;
        }
        if (r > kFractionHigh) {
          r = r - kFractionDown;
        } else {
          r = r + kFractionUp;
        }
        step = Step::partition;
        break;

      case Step::partition: {
        k = i;
        // Pivot index. (j - i) is exact as a single-precision value (it is
        // below 2^24) and r is a multiple of 1/128 below 1, so the
        // single-precision product is exact and truncation sees the true
        // value.
        const real span = static_cast<real>(j - i);
        const int p = i + static_cast<int>(span * r);
        t = a(p);
        ty = b(p);
        if (a(i) > t) {
          a(p) = a(i), a(i) = t, t = a(p);
          b(p) = b(i), b(i) = ty, ty = b(p);
        }
        l = j;
        if (a(j) < t) {
          a(p) = a(j), a(j) = t, t = a(p);
          b(p) = b(j), b(j) = ty, ty = b(p);
          if (a(i) > t) {
            a(p) = a(i), a(i) = t, t = a(p);
            b(p) = b(i), b(i) = ty, ty = b(p);
          }
        }
        for (;;) {
          do {
            --l;
          } while (a(l) > t);
          do {
            ++k;
          } while (a(k) < t);
          if (k > l) break;
          // Two equal keys are never exchanged.
          if (a(k) != a(l)) {
            const real tk = a(l);
            a(l) = a(k), a(k) = tk;
            const int bk = b(l);
            b(l) = b(k), b(k) = bk;
          }
        }
        // Push the larger part, keep the smaller.
        if (l - i > j - k) {
          il[m - 1] = i;
          iu[m - 1] = l;
          i = k;
        } else {
          il[m - 1] = k;
          iu[m - 1] = j;
          j = l;
        }
        ++m;
        step = Step::choose;
        break;
      }

      case Step::choose:
        if (j - i >= 11) {
          step = Step::partition;
          break;
        }
        if (i == 1) {
          step = Step::adjust;
          break;
        }
        // Insertion sort of [i, j]; a(i - 1) is never greater than any key
        // of the segment and stops the inner loop.
        --i;
        for (;;) {
          ++i;
          if (i == j) break;
          t = a(i + 1);
          ty = b(i + 1);
          if (a(i) <= t) continue;
          k = i;
          do {
            a(k + 1) = a(k);
            b(k + 1) = b(k);
            --k;
          } while (t < a(k));
          a(k + 1) = t;
          b(k + 1) = ty;
        }
        step = Step::pop;
        break;

      case Step::pop:
        --m;
        if (m == 0) return;
        i = il[m - 1];
        j = iu[m - 1];
        step = Step::choose;
        break;
    }
  }
}

int sort_keep_last(real* keys, int n) {
  assert(n >= 1 && n <= kMaxSortedTrials);
  int trial[kMaxSortedTrials];
  for (int i = 0; i < n; ++i) trial[i] = i + 1;
  rsort(keys, n, trial);
  return trial[n - 1];
}

}  // namespace kestal
