#include "console/entry/entry_echo.h"

#include <algorithm>

#include "console/entry/edit_buffer.h"

namespace tunlin {
namespace {

// The longest line with its cursor after it, starting past the last column,
// takes this many rows; they always fit into the window, so no row of the
// line ever scrolls out of it.
constexpr int kMostLineRows = (TextScreen::kColumns + kMaxEntryLength) / TextScreen::kColumns + 1;
static_assert(kMostLineRows < TextScreen::kWindowBottom);

std::size_t rowIndexOf(std::size_t offset) {
  return offset / TextScreen::kColumns;
}

}  // namespace

EntryEcho::EntryEcho(TextScreen& screen)
    : screen_(screen),
      startColumn_(screen.column()),
      rows_{screen.row()},
      scrolls_(screen.scrollCount()) {}

void EntryEcho::show(std::string_view text, std::size_t cursor) {
  const std::size_t unchanged = static_cast<std::size_t>(
      std::mismatch(text.begin(), text.end(), shown_.begin(), shown_.end()).first - text.begin());
  write(text.substr(unchanged), unchanged);
  if (shown_.size() > text.size()) {
    write(std::string(shown_.size() - text.size(), ' '), text.size());
  }
  shown_ = text;
  placeCursor(cursor);
}

std::size_t EntryEcho::offsetOf(std::size_t index) const {
  return static_cast<std::size_t>(startColumn_ - 1) + index;
}

EntryEcho::Cell EntryEcho::cellOf(std::size_t index) {
  const std::size_t offset = offsetOf(index);
  while (rows_.size() <= rowIndexOf(offset)) addRow();
  return Cell{rows_[rowIndexOf(offset)], static_cast<int>(offset % TextScreen::kColumns) + 1};
}

void EntryEcho::addRow() {
  screen_.setPosition(rows_.back(), TextScreen::kPastLastColumn);
  screen_.lineEnd();
  const std::uint64_t scrolled = screen_.scrollCount() - scrolls_;
  scrolls_ = screen_.scrollCount();
  // Row 25 lies outside the window and stays.
  for (int& row : rows_) {
    if (row <= TextScreen::kWindowBottom) row -= static_cast<int>(scrolled);
  }
  rows_.push_back(screen_.row());
}

// Writes row by row, each piece within its row, so that the screen never
// wraps on its own.
void EntryEcho::write(std::string_view bytes, std::size_t index) {
  while (!bytes.empty()) {
    const Cell cell = cellOf(index);
    const std::size_t piece = std::min<std::size_t>(
        bytes.size(), static_cast<std::size_t>(TextScreen::kPastLastColumn - cell.column));
    screen_.setPosition(cell.row, cell.column);
    screen_.putText(bytes.substr(0, piece));
    bytes.remove_prefix(piece);
    index += piece;
  }
}

// The position never stays past the last column: a cursor that would stand
// there opens the next row with the blank under it.
void EntryEcho::placeCursor(std::size_t cursor) {
  const bool opensRow = rowIndexOf(offsetOf(cursor)) >= rows_.size();
  const Cell cell = cellOf(cursor);
  screen_.setPosition(cell.row, cell.column);
  if (opensRow) {
    screen_.putChar(' ');
    screen_.setPosition(cell.row, cell.column);
  }
}

}  // namespace tunlin
