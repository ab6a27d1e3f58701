#pragma once

#include <complex>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

#include "curve/input/bounded_lines.h"

namespace tunlin::curve {

// One frequency of a one-port sweep: 24 bytes, the whole cost of a sample.
struct SweepSample {
  double frequencyHz = 0.0;
  std::complex<double> reflection;  // Γ, finite
};

// The samples of a sweep in order, kept in blocks of a fixed size: a sweep of
// millions of samples grows without ever holding two copies of itself, as a
// vector does while it moves to a larger one.
class SweepSamples {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = SweepSample;
    using difference_type = std::ptrdiff_t;
    using pointer = const SweepSample*;
    using reference = const SweepSample&;

    Iterator() = default;
    Iterator(const SweepSamples* samples, std::size_t index) : samples_(samples), index_(index) {}
    reference operator*() const { return (*samples_)[index_]; }
    pointer operator->() const { return &(*samples_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const SweepSamples* samples_ = nullptr;
    std::size_t index_ = 0;
  };

  SweepSamples() = default;
  SweepSamples(std::initializer_list<SweepSample> samples);
  explicit SweepSamples(std::span<const SweepSample> samples);

  void push_back(const SweepSample& sample);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const SweepSample& operator[](std::size_t i) const {
    return blocks_[i >> kBlockShift][i & (kBlockSize - 1)];
  }
  const SweepSample& front() const { return (*this)[0]; }
  const SweepSample& back() const { return (*this)[size_ - 1]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size_}; }

 private:
  static constexpr std::size_t kBlockShift = 15;  // 768 KB a block
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockShift;

  std::vector<std::vector<SweepSample>> blocks_;  // each reserved whole, filled in turn
  std::size_t size_ = 0;
};

// Reads a one-port Touchstone file, version 1.x or the one-port subset of
// 2.0, into its samples by strictly rising frequency, at least three. S data
// is Γ as it stands; Y and Z data become Γ with the reference resistance. A
// 1.x file's port count is the `.sNp` extension of `name` where it names
// one, else the count of numbers on a data line. Anything else, a file of
// more than one port among it, and a line longer than kLongestLine, is a
// CurveError "NAME:LINE: what is wrong".
SweepSamples readTouchstone(ByteSource bytes, std::string_view name);
SweepSamples readTouchstone(std::string_view text, std::string_view name);

}  // namespace tunlin::curve
