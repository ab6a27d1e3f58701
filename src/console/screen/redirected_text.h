#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace tunlin {

// The screen text as a redirected standard output takes it in place of the
// model: 10 and 13 become 13 10, byte 0 is dropped, every other byte goes as
// it is, and the print column is counted over the written text. Pure but for
// the sink it hands the bytes to, one run of plain bytes at a time.
class RedirectedText {
 public:
  using Sink = std::function<void(std::string_view)>;
  explicit RedirectedText(Sink sink) : sink_(std::move(sink)) {}

  void putChar(std::uint8_t byte);
  void putText(std::string_view bytes);
  // From 1; not bounded by the screen's width.
  int column() const { return column_; }

 private:
  Sink sink_;
  int column_ = 1;
};

}  // namespace tunlin
