#include "console/screen/redirected_text.h"

#include "console/screen/control_bytes.h"

namespace tunlin {

void RedirectedText::putChar(std::uint8_t byte) {
  switch (byte) {
    case 0:
      return;
    case control_byte::kLineFeed:
    case control_byte::kCarriageReturn:
      sink_("\r\n");
      column_ = 1;
      return;
    case control_byte::kTab:
      column_ = ((column_ - 1) / kTabWidth + 1) * kTabWidth + 1;
      break;
    case control_byte::kHome:
    case control_byte::kFormFeed:
      column_ = 1;
      break;
    default:
      ++column_;
      break;
  }
  const char raw = static_cast<char>(byte);
  sink_(std::string_view(&raw, 1));
}

void RedirectedText::putText(std::string_view bytes) {
  // One piece for a run of plain bytes keeps a long listing cheap.
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte < 32) {
      if (i > start) sink_(bytes.substr(start, i - start));
      column_ += static_cast<int>(i - start);
      putChar(byte);
      start = i + 1;
    }
  }
  if (bytes.size() > start) {
    sink_(bytes.substr(start));
    column_ += static_cast<int>(bytes.size() - start);
  }
}

}  // namespace tunlin
