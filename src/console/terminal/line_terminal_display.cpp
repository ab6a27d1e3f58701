#include "console/terminal/line_terminal_display.h"

#include "console/screen/control_bytes.h"

namespace tunlin {

void LineTerminalDisplay::hold(std::string_view bytes) {
  lines_.appendText(bytes, held_.bytes());
  if (held_.full()) held_.writeOut();
}

void LineTerminalDisplay::holdPendingBells() {
  held_.bytes().append(static_cast<std::size_t>(pendingBells_),
                       static_cast<char>(control_byte::kBell));
  pendingBells_ = 0;
}

void LineTerminalDisplay::show() {
  holdPendingBells();
  held_.writeOut();
}

void LineTerminalDisplay::suspend() {
  held_.writeOut();
  terminal_.restore({});
}

void LineTerminalDisplay::handBack() {
  holdPendingBells();
  held_.writeOut();
  terminal_.restore({});
}

}  // namespace tunlin
