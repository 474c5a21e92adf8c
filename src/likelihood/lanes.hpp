// Pieces shared by the kernels that evaluate many trial points at once, one
// trial per vector lane: the build for several instruction sets chosen at run
// time, and the table lookup in a form without a branch.
#pragma once

#include <cmath>
#include <cstdint>

#include "store/store.hpp"

// A function built once for the portable baseline and once for each wider
// instruction set; the loader picks the widest the machine has. The results do
// not depend on the pick: every clone does the same IEEE operations.
// KESTAL_BASELINE_ONLY builds the one version the compiler flags ask for
// (to test each instruction set's code on a machine that has them all).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(KESTAL_BASELINE_ONLY)
#define KESTAL_LANE_CLONES __attribute__((target_clones("default", "avx2", "avx512f")))
// The kernels whose table lookups are vector gathers are built once per
// instruction set by hand (#pragma GCC target around a kernel file included
// once for each): a gather needs its intrinsics, which the clones of
// target_clones cannot tell apart. They are chosen by lane_isa().
#define KESTAL_LANE_ISAS 1
#else
#define KESTAL_LANE_CLONES
#define KESTAL_LANE_ISAS 0
#endif

namespace kestal {

// The instruction sets a lane kernel is built for.
enum class LaneIsa { baseline, avx2, avx512 };

// Whether this machine runs the kernels built for `isa` (only the baseline
// where the kernels are built once).
inline bool lane_isa_available(LaneIsa isa) {
#if KESTAL_LANE_ISAS
  switch (isa) {
    case LaneIsa::avx512:
      return __builtin_cpu_supports("avx512f") != 0;
    case LaneIsa::avx2:
      return __builtin_cpu_supports("avx2") != 0;
    case LaneIsa::baseline:
      return true;
  }
  return false;
#else
  return isa == LaneIsa::baseline;
#endif
}

// The widest instruction set this machine runs, found once.
inline LaneIsa lane_isa() {
  static const LaneIsa isa = lane_isa_available(LaneIsa::avx512) ? LaneIsa::avx512
                             : lane_isa_available(LaneIsa::avx2) ? LaneIsa::avx2
                                                                 : LaneIsa::baseline;
  return isa;
}

// Trial points evaluated together at most.
inline constexpr int kMaxTrialPoints = 32;

// The normal table as the lanes read it.
struct LaneTable {
  const real* zlogcdf = nullptr;  // entry e at [e - 1]
  ext zscale = 0;
  ext limit = 0;   // ntab - 1: |z| * zscale + 0.5 at or above it is clamped
  ext clamp = 0;   // ntab - 2
  int centre = 0;  // ntab - 1: the index of entry ntab

  explicit LaneTable(const NormalTables& tab)
      : zlogcdf(tab.zlogcdf.data()),
        zscale(static_cast<ext>(tab.zscale)),
        limit(static_cast<ext>(tab.ntab - 1)),
        clamp(static_cast<ext>(tab.ntab - 2)),
        centre(tab.ntab - 1) {}
};

// The index into lt.zlogcdf of table_entry(tab, z), without the stop: a z
// that is not a number sets `bad` and reads the clamped entry.
inline int lane_index(const LaneTable& lt, ext z, std::int64_t& bad) {
  const ext a = std::fabs(z * lt.zscale) + 0.5;
  bad |= static_cast<std::int64_t>(!(a == a));
  const ext ac = a < lt.limit ? a : lt.clamp;
  const int k = static_cast<int>(ac);  // truncation toward zero; ac >= 0.5
  return z >= 0 ? lt.centre + k : lt.centre - k;
}

}  // namespace kestal
