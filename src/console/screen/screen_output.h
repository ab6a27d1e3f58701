#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/platform.h"
#include "console/screen/text_screen.h"
#include "numbers/output_channel.h"

namespace tunlin {

// The screen as an output channel. When the standard output is not the
// console, the bytes go there instead of into the model: 10 and 13 become
// 13 10, byte 0 is dropped, and the column is counted over the written text.
class ScreenOutput final : public OutputChannel {
 public:
  ScreenOutput(TextScreen& screen, Platform& platform)
      : screen_(screen), platform_(platform), redirected_(!platform.outputIsConsole()) {}

  void putChar(std::uint8_t byte);
  void putText(std::string_view bytes);
  // The line editor's line at a wait; on a redirected output the platform
  // decides whether it is seen before it is complete.
  void showTypedLine(std::string_view line, std::size_t cursor) {
    if (redirected_) platform_.showTypedLine(line, cursor);
  }
  // 1 to 81.
  int printColumn() const { return redirected_ ? redirectedColumn_ : screen_.column(); }
  bool redirected() const { return redirected_; }

  int currentColumn() const override { return printColumn() - 1; }
  int lineWidth() const override { return TextScreen::kColumns; }
  void writeText(std::string_view text) override { putText(text); }
  void writeLineEnd() override { putChar(13); }

 private:
  TextScreen& screen_;
  Platform& platform_;
  bool redirected_;
  int redirectedColumn_ = 1;
};

}  // namespace tunlin
