#pragma once

#include <string_view>

#include "console/screen/control_bytes.h"
#include "console/screen/display.h"
#include "numbers/output_channel.h"

namespace tunlin {

// The screen as the output channel of print items: their text goes to the
// display, wherever that shows it.
class ScreenOutput final : public OutputChannel {
 public:
  explicit ScreenOutput(Display& display) : display_(display) {}

  int currentColumn() const override { return display_.printColumn() - 1; }
  int lineWidth() const override { return TextScreen::kColumns; }
  void writeText(std::string_view text) override { display_.putText(text); }
  void writeLineEnd() override { display_.putChar(control_byte::kCarriageReturn); }

 private:
  Display& display_;
};

}  // namespace tunlin
