// One-based vectors and column-major matrices, so that the routines read like
// the model: mid(j, d), xleg(i, d), cov(p, q).
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <span>
#include <vector>

namespace kestal {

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
