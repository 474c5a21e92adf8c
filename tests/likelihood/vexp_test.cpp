// The vector exponential against the library's: every single-precision
// argument in [-87, 0], through the lane loop the kernels use and through the
// scalar form.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "likelihood/lanes.hpp"
#include "likelihood/vexp.hpp"

namespace kestal {
namespace {

// out[i] = sexp(x[i]), i < n, by a lane loop like the kernels' (built for
// each instruction set like them): blocks of a fixed length, the vector core
// unless one lane of the block is unsure.
KESTAL_LANE_CLONES void sexp_block(const real* x, real* out, long n) {
  constexpr int kBlock = 64;
  long i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    std::int64_t unsure = 0;
    for (int t = 0; t < kBlock; ++t) {
      const ext xd = static_cast<ext>(x[i + t]);
      const ext y = vexp_core(xd);
      unsure |= vexp_unsure(xd, y);
      out[i + t] = sgl(y);
    }
    if (unsure)
      for (int t = 0; t < kBlock; ++t) out[i + t] = vexp_single(x[i + t]);
  }
  for (; i < n; ++i) out[i] = vexp_single(x[i]);
}

// Bit patterns of the floats from -0.0 down to -87 are consecutive integers.
constexpr std::uint32_t kFirst = 0x80000000u;  // -0.0

struct Mismatch {
  long count = 0;
  real first = 0;  // the first argument that differed
};

Mismatch check_range(std::uint32_t lo, std::uint32_t hi) {
  constexpr long kChunk = 1 << 16;
  std::vector<real> x(kChunk), got(kChunk);
  Mismatch m;
  for (std::uint64_t b = lo; b <= hi; b += kChunk) {
    const long n = static_cast<long>(std::min<std::uint64_t>(kChunk, hi - b + 1));
    for (long i = 0; i < n; ++i)
      x[static_cast<std::size_t>(i)] = std::bit_cast<real>(static_cast<std::uint32_t>(b + i));
    sexp_block(x.data(), got.data(), n);
    for (long i = 0; i < n; ++i) {
      const real xi = x[static_cast<std::size_t>(i)];
      const real want = sexp(static_cast<ext>(xi));
      const bool ok = std::bit_cast<std::uint32_t>(got[static_cast<std::size_t>(i)]) ==
                          std::bit_cast<std::uint32_t>(want) &&
                      vexp_single(xi) == want;
      if (!ok && m.count++ == 0) m.first = xi;
    }
  }
  return m;
}

TEST(VectorExp, EveryFloatFromMinus87ToZeroMatchesTheLibrary) {
  const std::uint32_t last = std::bit_cast<std::uint32_t>(static_cast<real>(kVexpLowest));
  const unsigned nthreads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<Mismatch> out(nthreads);
  std::vector<std::thread> th;
  const std::uint32_t span = (last - kFirst) / nthreads + 1;
  for (unsigned k = 0; k < nthreads; ++k) {
    const std::uint32_t lo = kFirst + k * span;
    const std::uint32_t hi = std::min(last, lo + span - 1);
    th.emplace_back([&out, k, lo, hi] { out[k] = check_range(lo, hi); });
  }
  for (auto& t : th) t.join();
  for (const Mismatch& m : out) EXPECT_EQ(m.count, 0) << "first at " << m.first;
  EXPECT_EQ(check_range(0u, 0u).count, 0);  // +0.0 as well
}

// Arguments outside the covered range are left to the library.
TEST(VectorExp, OutsideTheRangeTheLibraryDecides) {
  const std::vector<real> x = {-87.5f,
                               -103.9f,
                               -104.0f,
                               -200.0f,
                               1.0f,
                               88.0f,
                               std::numeric_limits<real>::quiet_NaN(),
                               -std::numeric_limits<real>::infinity()};
  std::vector<real> got(x.size());
  sexp_block(x.data(), got.data(), static_cast<long>(x.size()));
  for (std::size_t i = 0; i < x.size(); ++i) {
    const real want = sexp(static_cast<ext>(x[i]));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want)) << x[i];
    EXPECT_EQ(vexp_unsure(static_cast<ext>(x[i]), vexp_core(static_cast<ext>(x[i]))), 1) << x[i];
  }
}

}  // namespace
}  // namespace kestal
