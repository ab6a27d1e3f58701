#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/text_screen.h"

namespace tunlin {

// The typed line on the screen, from the start cell on, laid out as putChar
// writes it in echo mode. Each row of the line is found once, by the screen's
// own line end, when the line first reaches it; a scroll of the window moves
// the rows found before.
class EntryEcho {
 public:
  // The line starts at the screen's print position.
  explicit EntryEcho(TextScreen& screen);

  // Rewrites the line from its first change on, blanks what is left of a
  // longer line shown before, and puts the print position on the cursor.
  void show(std::string_view text, std::size_t cursor);

 private:
  struct Cell {
    int row = 1;
    int column = 1;
  };

  std::size_t offsetOf(std::size_t index) const;
  Cell cellOf(std::size_t index);
  void addRow();
  void write(std::string_view bytes, std::size_t index);
  void placeCursor(std::size_t cursor);

  TextScreen& screen_;
  int startColumn_;
  std::vector<int> rows_;
  std::uint64_t scrolls_;
  std::string shown_;
};

}  // namespace tunlin
