// The working storage of the cutting routines: one CutScratch per thread of
// the caller (the roll-call phase keeps one in each worker's scratch), handed
// to every call. Each part grows on demand and is kept between calls, so a
// warmed-up search allocates nothing; every call fills what it reads, so no
// call sees another's values.
#pragma once

#include <cstdint>
#include <vector>

#include "lapack/lapack.hpp"
#include "store/arrays.hpp"
#include "store/precision.hpp"

namespace kestal {

// Largest number of dimensions the cutting-plane search handles.
inline constexpr int kMaxPlaneDims = 25;
// Largest number of iterations of the search.
inline constexpr int kMaxPlaneIterations = 25;
// At most this many equally good cuts are weighed by their distance from the
// origin.
inline constexpr int kMaxCutCandidates = 101;

struct CutScratch {
  // The best cut: the position table (one row per cut position) and the
  // candidate table.
  struct BestCut {
    std::vector<real> cut, rate, rate_nay;  // rate_nay: best_cuts_both's rates with nays below
    std::vector<int> ca, wa, cb, wb, posno;
    real cand_abs[kMaxCutCandidates];
    real cand_rate[kMaxCutCandidates];
    int cand_pos[kMaxCutCandidates];  // position number of each candidate
    int cand_no[kMaxCutCandidates];   // candidate numbers, sorted with cand_abs
    void reserve(int n) {
      const auto un = to_size(n);
      if (cut.size() >= un) return;
      for (auto* v : {&cut, &rate, &rate_nay}) v->resize(un);
      for (auto* v : {&ca, &wa, &cb, &wb, &posno}) v->resize(un);
    }
  };
  // The classification along one normal: the sorted projections, the
  // legislator numbers and the codes in their order, and the radix sort's
  // two buffers of keys.
  struct Plane {
    std::vector<real> ysort;
    std::vector<int> isort, vsort;
    std::vector<std::uint64_t> radix;
    void reserve(int n) {
      const auto un = to_size(n);
      if (ysort.size() >= un) return;
      ysort.resize(un);
      isort.resize(un);
      vsort.resize(un);
      radix.resize(2 * un);
    }
  };
  // The plane search: the moved-point matrix (n x D, column-major) and V'.
  struct Search {
    std::vector<real> w;
    real vt[kMaxPlaneDims * kMaxPlaneDims];
    void reserve(int n, int d) {
      const std::size_t size = to_size(n) * to_size(d);
      if (w.size() < size) w.resize(size);
    }
  };

  BestCut best;
  Plane plane;
  Search search;
  LapackWork lapack;              // the singular value decompositions' arrays and workspace
  std::vector<real> projections;  // cutting_plane's projections in legislator order
};

}  // namespace kestal
