#pragma once

#include <cstdint>
#include <string_view>

namespace tunlin {

inline constexpr int kZoneWidth = 14;
inline constexpr int kUnlimitedWidth = 255;

// Where print items go: the screen (or the redirected standard output) or a
// file open for output.
class OutputChannel {
 public:
  virtual ~OutputChannel() = default;
  // The 0-based column of the next character; 80 on the screen after a
  // character went into the last column.
  virtual int currentColumn() const = 0;
  // The width of a line; kUnlimitedWidth for a channel without one.
  virtual int lineWidth() const = 0;
  virtual void writeText(std::string_view text) = 0;
  virtual void writeLineEnd() = 0;
};

}  // namespace tunlin
