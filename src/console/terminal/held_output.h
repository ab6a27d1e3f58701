#pragma once

#include <cstddef>
#include <string>

namespace tunlin {

// Bytes for a descriptor, held back until a wait or until 8 KB have
// gathered, then written in one go.
class HeldOutput {
 public:
  explicit HeldOutput(int fd) : fd_(fd) {}

  std::string& bytes() { return bytes_; }
  bool full() const { return bytes_.size() >= kWriteOutSize; }
  // Writes the bytes and drops them: the host error that stopped the write,
  // 0 when they went (or an end signal dropped them).
  int writeOut();
  void drop() { bytes_.clear(); }

 private:
  static constexpr std::size_t kWriteOutSize = 8192;

  int fd_;
  std::string bytes_;
};

}  // namespace tunlin
