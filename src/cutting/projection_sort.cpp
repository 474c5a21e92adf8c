#include "cutting/projection_sort.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "cutting/cutting.hpp"

namespace kestal {

namespace {

// The float's bits mapped to an unsigned key of the same order (-0 just
// below +0): negative values have all bits flipped, others the sign bit set.
std::uint32_t ordered_bits(std::uint32_t b) { return (b & 0x80000000u) ? ~b : (b | 0x80000000u); }

bool not_a_number(std::uint32_t b) { return (b & 0x7fffffffu) > 0x7f800000u; }

int code_at(const int* vcode, std::size_t i) {
  const int code = vcode[i];
  return code == 0 ? 9 : code;
}

ProjectionOrder by_rsort(int n, const real* y, const int* vcode, CutScratch::Plane& pw) {
  const auto un = to_size(n);
  std::memcpy(pw.ysort.data(), y, un * sizeof(real));
  for (std::size_t i = 0; i < un; ++i) pw.isort[i] = static_cast<int>(i) + 1;
  rsort(pw.ysort.data(), n, pw.isort.data());
  for (std::size_t p = 0; p < un; ++p) pw.vsort[p] = code_at(vcode, to_size(pw.isort[p] - 1));
  return ProjectionOrder::rsort;
}

}  // namespace

ProjectionOrder sort_projections(int n, const real* y, const int* vcode, CutScratch::Plane& pw) {
  if (n <= 0) return ProjectionOrder::distinct;
  pw.reserve(n);
  const auto un = to_size(n);
  // Each item: the ordered key in the high half, its index in the low half.
  std::uint64_t* a = pw.radix.data();
  std::uint64_t* b = pw.radix.data() + un;
  std::uint32_t count[4][256] = {};
  for (std::size_t i = 0; i < un; ++i) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(y[i]);
    if (not_a_number(bits)) return by_rsort(n, y, vcode, pw);
    const std::uint32_t key = ordered_bits(bits);
    a[i] = (static_cast<std::uint64_t>(key) << 32) | static_cast<std::uint64_t>(i);
    for (int d = 0; d < 4; ++d) ++count[d][(key >> (8 * d)) & 0xffu];
  }
  // Least significant byte first; a byte all keys share needs no pass.
  for (int d = 0; d < 4; ++d) {
    const int shift = 32 + 8 * d;
    if (count[d][(a[0] >> shift) & 0xffu] == static_cast<std::uint32_t>(n)) continue;
    std::uint32_t start[256];
    std::uint32_t sum = 0;
    for (int v = 0; v < 256; ++v) {
      start[v] = sum;
      sum += count[d][v];
    }
    for (std::size_t i = 0; i < un; ++i) b[start[(a[i] >> shift) & 0xffu]++] = a[i];
    std::swap(a, b);
  }
  ProjectionOrder order = ProjectionOrder::distinct;
  for (std::size_t p = 0; p < un; ++p) {
    const std::size_t i = static_cast<std::size_t>(a[p] & 0xffffffffu);
    pw.ysort[p] = y[i];
    pw.vsort[p] = code_at(vcode, i);
    if (p > 0 && pw.ysort[p] == pw.ysort[p - 1]) {
      // Equal keys: only identical bits with one code keep rsort's result.
      if ((a[p] >> 32) != (a[p - 1] >> 32) || pw.vsort[p] != pw.vsort[p - 1])
        return by_rsort(n, y, vcode, pw);
      order = ProjectionOrder::equal_codes;
    }
  }
  return order;
}

}  // namespace kestal
