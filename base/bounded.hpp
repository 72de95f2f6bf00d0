// Arrays indexed from 1 with checked bounds, and the length-prefixed strings
// of SimCommon.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/runtime_error.hpp"

namespace velk {

// Elements lo..hi of an Array1, checked against the array's bounds once,
// when the view is made, and then indexed without a check: for loops over a
// range known to lie inside, such as SS(1..NumDD) in a model's equations.
// An index outside lo..hi is not caught.
template <class T>
class CheckedView {
 public:
  CheckedView(T* first, long lo, long hi) : first_(first), lo_(lo), hi_(hi) {}
  T& operator[](long i) const { return first_[i - lo_]; }
  T& operator()(long i) const { return first_[i - lo_]; }
  long lo() const { return lo_; }
  long hi() const { return hi_; }

 private:
  T* first_;
  long lo_, hi_;
};

// An array indexed Low..High; an index outside stops the program with a
// run-time error instead of reaching memory it does not own.
template <class T, int High, int Low = 1>
class Array1 {
 public:
  static constexpr int kLow = Low;
  static constexpr int kHigh = High;
  static constexpr int kSize = High - Low + 1;

  explicit constexpr Array1(const char* name = "array") : name_(name) {}
  constexpr Array1(const Array1&) = default;
  // Assignment copies the elements; each array keeps its own name.
  constexpr Array1& operator=(const Array1& other) {
    data_ = other.data_;
    return *this;
  }

  T& operator()(long i) {
    if (i < Low || i > High) RangeError(name_, i, Low, High);
    return data_[i - Low];
  }
  const T& operator()(long i) const {
    if (i < Low || i > High) RangeError(name_, i, Low, High);
    return data_[i - Low];
  }
  T& operator[](long i) { return (*this)(i); }
  const T& operator[](long i) const { return (*this)(i); }

  // Elements lo..hi with one check for all of them; an empty range (hi below
  // lo) is not checked.
  CheckedView<T> View(long lo, long hi) {
    CheckRange(lo, hi);
    return {hi < lo ? data_.data() : data_.data() + (lo - Low), lo, hi};
  }
  CheckedView<const T> View(long lo, long hi) const {
    CheckRange(lo, hi);
    return {hi < lo ? data_.data() : data_.data() + (lo - Low), lo, hi};
  }

  // Unchecked access to the storage, for block images and bulk copies.
  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }
  void Fill(const T& v) { data_.fill(v); }
  const char* name() const { return name_; }

 private:
  void CheckRange(long lo, long hi) const {
    if (hi < lo) return;
    if (lo < Low) RangeError(name_, lo, Low, High);
    if (hi > High) RangeError(name_, hi, Low, High);
  }
  std::array<T, kSize> data_{};
  const char* name_;
};

// string[N]: a length byte and N characters (code page 437 bytes). The bytes
// past the length carry no meaning; an assignment clears them, a loaded image
// keeps them as they were, so that images survive a round trip unchanged.
template <int N>
class PString {
 public:
  static constexpr int kMax = N;
  constexpr PString() = default;
  PString(std::string_view s) { Assign(s); }  // NOLINT: implicit by design
  PString& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }

  std::string_view view() const { return {chars_.data(), len_ < N ? std::size_t(len_) : std::size_t(N)}; }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }  // NOLINT
  int size() const { return len_; }
  bool empty() const { return len_ == 0; }
  bool operator==(std::string_view s) const { return view() == s; }

  // The raw image: byte 0 the length, then N character bytes.
  void ToImage(std::uint8_t* out) const {
    out[0] = len_;
    std::memcpy(out + 1, chars_.data(), N);
  }
  void FromImage(const std::uint8_t* in) {
    len_ = in[0];
    std::memcpy(chars_.data(), in + 1, N);
  }
  std::uint8_t RawLength() const { return len_; }

 private:
  void Assign(std::string_view s) {
    const std::size_t n = s.size() < std::size_t(N) ? s.size() : std::size_t(N);
    chars_.fill(0);
    std::memcpy(chars_.data(), s.data(), n);
    len_ = static_cast<std::uint8_t>(n);
  }
  std::uint8_t len_ = 0;
  std::array<char, N> chars_{};
};

}  // namespace velk
