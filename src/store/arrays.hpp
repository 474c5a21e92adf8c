// One-based vectors and column-major matrices, so that the routines read like
// the model: mid(j, d), xleg(i, d), cov(p, q).
//
// The indexing idioms of the program, all here so that the conversions
// between the model's int indices and the library's std::size_t happen in one
// place:
//   * a(i), a(i, j): the 1-based arrays below (Fixed1 and Arr1 of fixed
//     capacity, Vec1, Mat1);
//   * at0(v, i) / at1(v, i): element i of a standard container (vector,
//     array, string, span) indexed from 0 / from 1 by an int;
//   * size_of(v): a container's size as an int; to_size(n): an int count or
//     offset as a std::size_t (n >= 0).
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <span>
#include <type_traits>
#include <vector>

namespace kestal {

// A count or offset as the unsigned size type; n must not be negative.
template <std::integral I>
constexpr std::size_t to_size(I n) {
  if constexpr (std::is_signed_v<I>) assert(n >= 0);
  return static_cast<std::size_t>(n);
}

// The number of elements of a container, as an int.
template <class C>
constexpr int size_of(const C& c) {
  return static_cast<int>(std::size(c));
}

// Element i (0-based) of a standard container, checked when asserts are on.
template <class C>
constexpr decltype(auto) at0(C& c, int i) {
  assert(i >= 0 && i < size_of(c));
  return c[static_cast<std::size_t>(i)];
}

// Element i (1-based) of a standard container, checked when asserts are on.
template <class C>
constexpr decltype(auto) at1(C& c, int i) {
  assert(i >= 1 && i <= size_of(c));
  return c[static_cast<std::size_t>(i - 1)];
}

// A table of fixed capacity over 1..N, zero-filled, for the per-congress
// tables: a(c), c = 1..N. Index 0 is a spare zero slot, so that "no congress"
// reads as an empty one.
template <class T, int N>
class Arr1 {
 public:
  T& operator()(int i) {
    assert(i >= 0 && i <= N);
    return v_[static_cast<std::size_t>(i)];
  }
  const T& operator()(int i) const {
    assert(i >= 0 && i <= N);
    return v_[static_cast<std::size_t>(i)];
  }
  void fill(const T& v) { v_.fill(v); }

 private:
  std::array<T, static_cast<std::size_t>(N) + 1> v_{};
};

// A small vector of fixed capacity N with the 1-based access of Vec1:
// a(i), i = 1..N, zero-filled; data() points at element 1, for the routines
// that take a pointer to element 1.
template <class T, int N>
class Fixed1 {
 public:
  T& operator()(int i) {
    assert(i >= 1 && i <= N);
    return v_[static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(int i) const {
    assert(i >= 1 && i <= N);
    return v_[static_cast<std::size_t>(i - 1)];
  }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  // Elements 1..n as a span.
  std::span<const T> first(int n) const { return std::span<const T>(v_.data(), static_cast<std::size_t>(n)); }

 private:
  std::array<T, static_cast<std::size_t>(N)> v_{};
};

template <class T>
class Vec1 {
 public:
  Vec1() = default;
  explicit Vec1(int n, T v = T()) : v_(static_cast<std::size_t>(n), v) {}
  void assign(int n, T v = T()) { v_.assign(static_cast<std::size_t>(n), v); }
  T& operator()(int i) {
    assert(i >= 1 && i <= size());
    return v_[static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(int i) const {
    assert(i >= 1 && i <= size());
    return v_[static_cast<std::size_t>(i - 1)];
  }
  int size() const { return static_cast<int>(v_.size()); }
  // Pointer to element 1.
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  void fill(T v) { std::fill(v_.begin(), v_.end(), v); }

 private:
  std::vector<T> v_;
};

// Column-major (first index fastest), one-based.
template <class T>
class Mat1 {
 public:
  Mat1() = default;
  Mat1(int rows, int cols, T v = T()) { assign(rows, cols, v); }
  void assign(int rows, int cols, T v = T()) {
    rows_ = rows;
    cols_ = cols;
    v_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), v);
  }
  T& operator()(int i, int j) {
    assert(i >= 1 && i <= rows_ && j >= 1 && j <= cols_);
    return v_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows_) +
              static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(int i, int j) const {
    assert(i >= 1 && i <= rows_ && j >= 1 && j <= cols_);
    return v_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows_) +
              static_cast<std::size_t>(i - 1)];
  }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // Pointer to element (1, j): column j is contiguous.
  T* col(int j) { return v_.data() + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows_); }
  const T* col(int j) const {
    return v_.data() + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows_);
  }
  void fill(T v) { std::fill(v_.begin(), v_.end(), v); }

 private:
  std::vector<T> v_;
  int rows_ = 0;
  int cols_ = 0;
};

}  // namespace kestal
