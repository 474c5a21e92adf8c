// Building the value list of one record without allocating: a fixed array of
// writer values filled in print order. Internal to report/.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <span>
#include <string_view>

#include "records/layout.hpp"
#include "store/precision.hpp"

namespace kestal::report_detail {

// The longest record prints 9 + 1 + 40 values (time-path header of 40 reals);
// 64 leaves room.
inline constexpr std::size_t kMaxRecordValues = 64;

class RecordValues {
 public:
  RecordValues& i(long long v) { return put(OutValue(std::in_place_type<long long>, v)); }
  // Reals go to the writer as double; a single-precision value widens exactly.
  RecordValues& f(ext v) { return put(OutValue(std::in_place_type<double>, v)); }
  RecordValues& f(real v) { return f(static_cast<ext>(v)); }
  RecordValues& a(std::string_view s) { return put(OutValue(std::in_place_type<std::string_view>, s)); }
  // A name field of exactly `width` characters: a shorter name is padded with
  // blanks and a longer one cut, so that the fields after it keep their
  // columns. The copy lives in this object until the record is written.
  RecordValues& name(std::string_view s, std::size_t width) {
    assert(used_ + width <= text_.size());
    char* out = text_.data() + used_;
    for (std::size_t k = 0; k < width; ++k) out[k] = k < s.size() ? s[k] : ' ';
    used_ += width;
    return a(std::string_view(out, width));
  }
  // spr(d), mid(d) for d = 1..ns.
  RecordValues& pairs(std::span<const real> spr, std::span<const real> mid) {
    assert(spr.size() == mid.size());
    for (std::size_t d = 0; d < spr.size(); ++d) f(spr[d]).f(mid[d]);
    return *this;
  }
  std::span<const OutValue> view() const { return {v_.data(), n_}; }

 private:
  RecordValues& put(OutValue v) {
    assert(n_ < v_.size());
    v_[n_++] = v;
    return *this;
  }
  std::array<OutValue, kMaxRecordValues> v_{};
  std::size_t n_ = 0;
  std::array<char, 32> text_{};  // state name (7) and name (11) of one record
  std::size_t used_ = 0;
};

}  // namespace kestal::report_detail
