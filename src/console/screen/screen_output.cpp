#include "console/screen/screen_output.h"

#include <string>

#include "console/screen/control_bytes.h"

namespace tunlin {

void ScreenOutput::putChar(std::uint8_t byte) {
  if (!redirected_) {
    screen_.putChar(byte);
    return;
  }
  switch (byte) {
    case 0:
      return;
    case control_byte::kLineFeed:
    case control_byte::kCarriageReturn:
      platform_.writeStandardOutput("\r\n");
      redirectedColumn_ = 1;
      return;
    case control_byte::kTab:
      redirectedColumn_ = ((redirectedColumn_ - 1) / kTabWidth + 1) * kTabWidth + 1;
      break;
    case control_byte::kHome:
    case control_byte::kFormFeed:
      redirectedColumn_ = 1;
      break;
    default:
      ++redirectedColumn_;
      break;
  }
  const char raw = static_cast<char>(byte);
  platform_.writeStandardOutput(std::string_view(&raw, 1));
}

void ScreenOutput::putText(std::string_view bytes) {
  if (!redirected_) {
    screen_.putText(bytes);
    return;
  }
  // One write for a run of plain bytes keeps a long listing cheap.
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte < 32) {
      if (i > start) platform_.writeStandardOutput(bytes.substr(start, i - start));
      redirectedColumn_ += static_cast<int>(i - start);
      putChar(byte);
      start = i + 1;
    }
  }
  if (bytes.size() > start) {
    platform_.writeStandardOutput(bytes.substr(start));
    redirectedColumn_ += static_cast<int>(bytes.size() - start);
  }
}

}  // namespace tunlin
