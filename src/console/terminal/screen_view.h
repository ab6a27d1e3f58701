#pragma once

#include "console/screen/text_screen.h"

namespace tunlin {

// Which rows of the 80 by 25 model a terminal shows, and where. A terminal
// of 25 rows or more shows all of them at its top left. One of 24 rows shows
// 24 of them, chosen at every frame so that the print position and a line on
// row 25 are seen whenever they can be:
//   row 25 blank (and the print position not on it): rows 1 to 24;
//   row 25 not blank, row 24 blank and the print position not on it: rows 1
//     to 23, then row 25 on the bottom row;
//   otherwise: rows 2 to 25.
struct ScreenView {
  // The terminal's top rows show the model's window from this row on.
  int firstWindowRow = 1;
  // How many terminal rows, from the top, show rows of the window; the
  // terminal's scroll region.
  int windowRows = TextScreen::kWindowBottom;
  // The terminal row that shows row 25; 0 when it is not shown.
  int lastRowAt = TextScreen::kLastRow;

  static ScreenView of(const TextScreen& screen, int terminalRows);

  int terminalRows() const { return lastRowAt > 0 ? lastRowAt : windowRows; }
  // The model row on a terminal row; 0 for none.
  int modelRowAt(int terminalRow) const;
  // The terminal row of a model row; 0 when it is not shown.
  int terminalRowOf(int modelRow) const;

  friend bool operator==(const ScreenView&, const ScreenView&) = default;
};

// A row that shows nothing: blanks on black, byte 0 included.
bool rowShowsNothing(const TextScreen& screen, int row);

}  // namespace tunlin
