#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen/pc_attribute.h"

namespace tunlin {

struct ScreenCell {
  std::uint8_t glyph = ' ';
  std::uint8_t attribute = pc_attribute::kDefault;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

enum class CursorShape { hidden, underline, lowerHalf };

class TextScreen;

// What the screen model tells whoever shows it: the bell, and a scroll of the
// window that is about to happen (so that rows not yet shown can be drawn
// before they leave the window).
class ScreenEvents {
 public:
  virtual ~ScreenEvents() = default;
  virtual void bell() = 0;
  virtual void beforeScroll() = 0;
};

// The 80 by 25 text screen: cells, print position, colours, the scrolling
// window of rows 1 to 24 and row 25 outside it. Rows and columns count from 1.
class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kWindowTop = 1;
  static constexpr int kWindowBottom = 24;
  static constexpr int kLastRow = 25;
  static constexpr int kPastLastColumn = kColumns + 1;

  TextScreen() { clearCells(); }
  void setEvents(ScreenEvents* events) { events_ = events; }

  const ScreenCell& cell(int row, int column) const { return cells_[index(row, column)]; }
  // The glyphs of one row as bytes (80 of them).
  std::string rowText(int row) const;
  // The glyphs of one row without trailing blanks.
  std::string trimmedRowText(int row) const;

  int row() const { return row_; }
  int column() const { return column_; }
  int foreground() const { return foreground_; }
  std::uint8_t attribute() const { return attribute_; }
  CursorShape cursorShape() const { return cursorShape_; }
  bool echoMode() const { return echoMode_; }
  bool keyLineShown() const { return keyLineShown_; }
  // Counts the scrolls of the window since the start of the run.
  std::uint64_t scrollCount() const { return scrollCount_; }

  void clearScreen();
  // Colours outside 0 to 31 are fault 5.
  void setForeground(std::int16_t colour);
  // Rows 1 to 24 (25 unless the key line is shown), columns 1 to 80; other
  // values are fault 5.
  void moveCursor(std::int16_t row, std::int16_t column);
  // The screen is always 80 by 25 in mode 0; other requests are fault 5.
  void setScreenSize(std::int16_t columns, std::int16_t rows);
  void selectTextScreen(std::int16_t mode);

  void putChar(std::uint8_t byte);
  void putText(std::string_view bytes);
  // Column 1 of the next row, scrolling the window at its bottom; from row
  // 25 to row 24 with a scroll.
  void lineEnd();

  void showCursor(CursorShape shape);
  void hideCursor();
  void setEchoMode(bool on);
  void toggleKeyLine();

  // Places the print position without the checks of moveCursor; used by the
  // line editor to step back onto a cell it has just written.
  void setPosition(int row, int column);

 private:
  static int index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  void clearCells();
  void blankRow(int row);
  void drawKeyLine();
  void writeGlyph(std::uint8_t glyph);
  void scrollWindow();

  std::array<ScreenCell, kRows * kColumns> cells_{};
  int row_ = 1;
  int column_ = 1;
  int foreground_ = pc_colour::kLightGrey;
  int background_ = pc_colour::kBlack;
  std::uint8_t attribute_ = pc_attribute::kDefault;
  CursorShape cursorShape_ = CursorShape::hidden;
  bool echoMode_ = false;
  bool keyLineShown_ = false;
  std::uint64_t scrollCount_ = 0;
  ScreenEvents* events_ = nullptr;
};

}  // namespace tunlin
