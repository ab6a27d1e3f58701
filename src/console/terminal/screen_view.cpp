#include "console/terminal/screen_view.h"

#include "console/screen/pc_attribute.h"

namespace tunlin {
namespace {

constexpr int kShortTerminalRows = TextScreen::kRows - 1;

}  // namespace

bool rowShowsNothing(const TextScreen& screen, int row) {
  for (int column = 1; column <= TextScreen::kColumns; ++column) {
    const ScreenCell& cell = screen.cell(row, column);
    const bool blank = cell.glyph == ' ' || cell.glyph == 0;
    if (!blank || pc_attribute::backgroundOf(cell.attribute) != pc_colour::kBlack) return false;
  }
  return true;
}

ScreenView ScreenView::of(const TextScreen& screen, int terminalRows) {
  if (terminalRows != kShortTerminalRows) return {};
  constexpr int kWindowBottom = TextScreen::kWindowBottom;
  constexpr int kLastRow = TextScreen::kLastRow;
  const int printRow = screen.row();
  if (rowShowsNothing(screen, kLastRow) && printRow != kLastRow) {
    return {1, kWindowBottom, 0};
  }
  if (!rowShowsNothing(screen, kLastRow) && rowShowsNothing(screen, kWindowBottom) &&
      printRow != kWindowBottom) {
    return {1, kWindowBottom - 1, kShortTerminalRows};
  }
  return {2, kWindowBottom - 1, kShortTerminalRows};
}

int ScreenView::modelRowAt(int terminalRow) const {
  if (terminalRow >= 1 && terminalRow <= windowRows) return firstWindowRow + terminalRow - 1;
  if (terminalRow == lastRowAt) return TextScreen::kLastRow;
  return 0;
}

int ScreenView::terminalRowOf(int modelRow) const {
  if (modelRow == TextScreen::kLastRow) return lastRowAt;
  const int row = modelRow - firstWindowRow + 1;
  return row >= 1 && row <= windowRows ? row : 0;
}

}  // namespace tunlin
