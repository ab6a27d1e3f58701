/*
 * Joins bytes into lines however they are split between calls, keeping the unfinished line for the
 * next one.
 */
#include "curve/controller/answer_lines.h"

namespace tunlin::curve {

std::vector<std::string> AnswerLines::feed(std::string_view bytes) {
  std::vector<std::string> lines;
  for (const char c : bytes) {
    if (c == '\n') {
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      lines.push_back(std::move(line_));
      // A moved-from string has no specified content, hence the clear.
      line_.clear();
      dropping_ = false;
    } else if (line_.size() < kLongestAnswer) {
      line_ += c;
    } else {
      dropping_ = true;
    }
  }
  return lines;
}

}  // namespace tunlin::curve
