#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tunlin::curve {

// The controller's bytes as lines: each ends at LF, a CR before it dropped.
// A line is kept to its first kLongestAnswer bytes, so that a controller
// that never ends one cannot fill the memory; whatever follows up to its LF
// is dropped. Pure: bytes in, lines out.
class AnswerLines {
 public:
  static constexpr std::size_t kLongestAnswer = 256;

  // The lines these bytes complete, in order.
  std::vector<std::string> feed(std::string_view bytes);
  // Whether a line has begun and not yet ended.
  bool partial() const { return !line_.empty() || dropping_; }

 private:
  std::string line_;
  bool dropping_ = false;
};

}  // namespace tunlin::curve
