#include "console/screen/text_screen.h"

#include <algorithm>

#include "console/screen/control_bytes.h"
#include "faults/run_end.h"

namespace tunlin {
namespace {

using namespace control_byte;
constexpr int kKeyLineSlotWidth = 8;

}  // namespace

std::string TextScreen::rowText(int row) const {
  std::string text;
  text.reserve(kColumns);
  for (int column = 1; column <= kColumns; ++column) {
    text.push_back(static_cast<char>(cell(row, column).glyph));
  }
  return text;
}

std::string TextScreen::trimmedRowText(int row) const {
  std::string text = rowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void TextScreen::clearCells() {
  for (int row = 1; row <= kRows; ++row) blankRow(row);
}

void TextScreen::blankRow(int row) {
  const ScreenCell blank{' ', attribute_};
  std::fill_n(cells_.begin() + index(row, 1), kColumns, blank);
}

void TextScreen::drawKeyLine() {
  blankRow(kLastRow);
  for (int key = 1; key <= 10; ++key) {
    const std::string label = std::to_string(key);
    const int first = (key - 1) * kKeyLineSlotWidth + 1;
    for (std::size_t i = 0; i < label.size(); ++i) {
      cells_[index(kLastRow, first + static_cast<int>(i))].glyph =
          static_cast<std::uint8_t>(label[i]);
    }
  }
}

void TextScreen::clearScreen() {
  for (int row = kWindowTop; row <= kWindowBottom; ++row) blankRow(row);
  if (keyLineShown_) {
    drawKeyLine();
  } else {
    blankRow(kLastRow);
  }
  row_ = kWindowTop;
  column_ = 1;
}

void TextScreen::setForeground(std::int16_t colour) {
  if (colour < 0 || colour > pc_colour::kLastForeground) raiseFault(Fault::illegalFunctionCall);
  foreground_ = colour;
  attribute_ = pc_attribute::pack(foreground_, background_);
}

void TextScreen::moveCursor(std::int16_t row, std::int16_t column) {
  const int lastAllowedRow = keyLineShown_ ? kWindowBottom : kLastRow;
  if (row < 1 || row > lastAllowedRow || column < 1 || column > kColumns) {
    raiseFault(Fault::illegalFunctionCall);
  }
  row_ = row;
  column_ = column;
}

void TextScreen::setScreenSize(std::int16_t columns, std::int16_t rows) {
  if (columns != kColumns || rows != kRows) raiseFault(Fault::illegalFunctionCall);
}

void TextScreen::selectTextScreen(std::int16_t mode) {
  if (mode != 0) raiseFault(Fault::illegalFunctionCall);
}

void TextScreen::putChar(std::uint8_t byte) {
  if (byte == kCarriageReturn) {
    lineEnd();
    return;
  }
  if (echoMode_ && byte < 32) {
    writeGlyph(byte);
    return;
  }
  const bool inWindow = row_ >= kWindowTop && row_ <= kWindowBottom;
  switch (byte) {
    case kBell:
      if (events_ != nullptr) events_->bell();
      return;
    case kTab:
      do {
        writeGlyph(' ');
      } while ((column_ - 1) % kTabWidth != 0);
      return;
    case kLineFeed:
      lineEnd();
      return;
    case kHome:
      row_ = kWindowTop;
      column_ = 1;
      break;
    case kFormFeed:
      clearScreen();
      return;
    case kCursorRight:
      if (column_ + 1 <= kColumns) {
        ++column_;
      } else if (inWindow && row_ < kWindowBottom) {
        ++row_;
        column_ = 1;
      }
      break;
    case kCursorLeft:
      if (column_ > 1) {
        --column_;
      } else if (inWindow && row_ > kWindowTop) {
        --row_;
        column_ = kColumns;
      }
      break;
    case kCursorUp:
      if (inWindow && row_ > kWindowTop) --row_;
      break;
    case kCursorDown:
      if (inWindow && row_ < kWindowBottom) ++row_;
      break;
    default:
      writeGlyph(byte);
      return;
  }
}

void TextScreen::putText(std::string_view bytes) {
  for (const char byte : bytes) putChar(static_cast<std::uint8_t>(byte));
}

void TextScreen::writeGlyph(std::uint8_t glyph) {
  if (column_ == kPastLastColumn) lineEnd();
  cells_[index(row_, column_)] = ScreenCell{glyph, attribute_};
  ++column_;
}

void TextScreen::lineEnd() {
  column_ = 1;
  if (row_ == kLastRow) {
    row_ = kWindowBottom;
    scrollWindow();
  } else if (row_ == kWindowBottom) {
    scrollWindow();
  } else {
    ++row_;
  }
}

void TextScreen::scrollWindow() {
  if (events_ != nullptr) events_->beforeScroll();
  std::copy(cells_.begin() + index(kWindowTop + 1, 1), cells_.begin() + index(kWindowBottom + 1, 1),
            cells_.begin() + index(kWindowTop, 1));
  blankRow(kWindowBottom);
  ++scrollCount_;
}

void TextScreen::showCursor(CursorShape shape) {
  cursorShape_ = shape;
}

void TextScreen::hideCursor() {
  cursorShape_ = CursorShape::hidden;
}

void TextScreen::setEchoMode(bool on) {
  echoMode_ = on;
}

void TextScreen::toggleKeyLine() {
  keyLineShown_ = !keyLineShown_;
  if (keyLineShown_) {
    drawKeyLine();
  } else {
    blankRow(kLastRow);
  }
}

void TextScreen::setPosition(int row, int column) {
  row_ = row;
  column_ = column;
}

}  // namespace tunlin
