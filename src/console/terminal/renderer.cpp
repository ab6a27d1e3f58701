#include "console/terminal/renderer.h"

#include <algorithm>

#include "console/pc_attribute.h"
#include "console/terminal/cp437.h"
#include "console/terminal/escape_sequences.h"

namespace tunlin {
namespace {

constexpr int kRows = TextScreen::kRows;
constexpr int kColumns = TextScreen::kColumns;
constexpr int kWindowBottom = TextScreen::kWindowBottom;
// A blank tail longer than this is erased with one EL instead of blanks.
constexpr int kEraseThreshold = 3;
// A gap this short between changed cells is sent again rather than skipped.
constexpr int kResendGap = 3;

// The SGR numbers of the PC colours, foreground; a background adds 10 to
// the first eight.
constexpr std::array<int, 16> kForegroundSgr = {30, 34, 32, 36, 31, 35, 33, 37,
                                                90, 94, 92, 96, 91, 95, 93, 97};

using pc_attribute::backgroundOf;
using pc_attribute::blinks;
using pc_attribute::foregroundOf;

// Byte 0 shows as an empty cell, like a blank.
bool isBlank(std::uint8_t glyph) {
  return glyph == ' ' || glyph == 0;
}

// Two cells look the same on the terminal: a blank shows only its background.
bool looksSame(const ScreenCell& a, const ScreenCell& b) {
  if (isBlank(a.glyph) && isBlank(b.glyph)) {
    return backgroundOf(a.attribute) == backgroundOf(b.attribute);
  }
  return a == b;
}

// Every glyph as its character in UTF-8, built once: no byte of the model
// ever reaches the terminal as a control byte.
const std::array<std::string, 256>& glyphTexts() {
  static const std::array<std::string, 256> texts = [] {
    std::array<std::string, 256> built;
    for (int glyph = 0; glyph < 256; ++glyph) {
      const auto byte = static_cast<std::uint8_t>(glyph);
      cp437::appendUtf8(built[byte], isBlank(byte) ? U' ' : cp437::toUnicode(byte));
    }
    return built;
  }();
  return texts;
}

void appendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

void appendCursorPosition(std::string& out, int row, int column) {
  out += escape::kControlSequenceIntroducer;
  if (row != 1 || column != 1) appendNumber(out, row);
  if (column != 1) {
    out += ';';
    appendNumber(out, column);
  }
  out += 'H';
}

}  // namespace

Renderer::Renderer(CursorControl cursorControl) : cursorControl_(cursorControl) {}

void Renderer::forget() {
  contentKnown_ = false;
  attribute_ = -1;
  cursorRow_ = 0;
  cursorColumn_ = 0;
  cursorVisible_ = true;
  cursorShape_ = CursorShape::hidden;
  regionSet_ = false;
}

bool Renderer::scrollWouldLoseUndrawnRow(const TextScreen& screen) const {
  if (!contentKnown_) return true;
  const std::uint64_t pending = screen.scrollCount() - shownScrolls_;
  if (pending >= static_cast<std::uint64_t>(kWindowBottom)) return true;
  // Once the pending scrolls are drawn, the terminal's row 1 is this one.
  const int shownRow = 1 + static_cast<int>(pending);
  for (int column = 1; column <= kColumns; ++column) {
    if (!looksSame(screen.cell(1, column), shown_[index(shownRow, column)])) return true;
  }
  return false;
}

void Renderer::setAttribute(std::uint8_t attribute, std::string& out) {
  if (attribute_ == attribute) return;
  const auto sgr = [&](bool first, int number) {
    out += first ? escape::kControlSequenceIntroducer : ";";
    appendNumber(out, number);
  };
  const int foreground = kForegroundSgr[static_cast<std::size_t>(foregroundOf(attribute))];
  const int background = kForegroundSgr[static_cast<std::size_t>(backgroundOf(attribute))] + 10;
  if (attribute_ < 0) {
    // Unknown state: start from the terminal's reset.
    sgr(true, 0);
    sgr(false, foreground);
    sgr(false, background);
    if (blinks(attribute)) sgr(false, 5);
  } else {
    const auto previous = static_cast<std::uint8_t>(attribute_);
    bool first = true;
    if (foregroundOf(previous) != foregroundOf(attribute)) {
      sgr(first, foreground);
      first = false;
    }
    if (backgroundOf(previous) != backgroundOf(attribute)) {
      sgr(first, background);
      first = false;
    }
    if (blinks(previous) != blinks(attribute)) sgr(first, blinks(attribute) ? 5 : 25);
  }
  out += 'm';
  attribute_ = attribute;
}

void Renderer::clearAll(std::string& out) {
  attribute_ = -1;
  setAttribute(pc_attribute::kDefault, out);
  out += escape::kCursorHome;
  out += escape::kClearScreen;
  shown_.fill(ScreenCell{' ', pc_attribute::kDefault});
  cursorRow_ = 1;
  cursorColumn_ = 1;
  contentKnown_ = true;
}

void Renderer::scrollWindow(const TextScreen& screen, std::string& out) {
  const std::uint64_t pending = screen.scrollCount() - shownScrolls_;
  shownScrolls_ = screen.scrollCount();
  if (pending == 0) return;
  const int count =
      static_cast<int>(std::min<std::uint64_t>(pending, static_cast<std::uint64_t>(kWindowBottom)));
  if (!regionSet_) {
    out += escape::kWindowScrollRegion;
    regionSet_ = true;
  }
  // The terminal blanks the rows it scrolls in with the background in force.
  if (attribute_ < 0 ||
      backgroundOf(static_cast<std::uint8_t>(attribute_)) != backgroundOf(screen.attribute())) {
    setAttribute(screen.attribute(), out);
  }
  appendCursorPosition(out, kWindowBottom, 1);
  // Line feeds at the bottom of the region: the rows flow up into the
  // terminal's own history where it keeps one.
  out.append(static_cast<std::size_t>(count), '\n');
  const auto firstKept = shown_.begin() + index(1 + count, 1);
  const auto windowEnd = shown_.begin() + index(kWindowBottom + 1, 1);
  std::copy(firstKept, windowEnd, shown_.begin());
  std::fill(windowEnd - count * kColumns, windowEnd,
            ScreenCell{' ', static_cast<std::uint8_t>(attribute_)});
  cursorRow_ = kWindowBottom;
  cursorColumn_ = 1;
}

void Renderer::moveTo(const TextScreen& screen, int row, int column, std::string& out) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  if (cursorRow_ == row && cursorColumn_ > 0 && column > cursorColumn_) {
    const int gap = column - cursorColumn_;
    bool cheap = gap <= kResendGap;
    for (int c = cursorColumn_; cheap && c < column; ++c) {
      const ScreenCell& cell = screen.cell(row, c);
      const bool plainGlyph = cell.attribute == attribute_ && cell.glyph > ' ' && cell.glyph < 127;
      const bool plainBlank =
          isBlank(cell.glyph) && attribute_ >= 0 &&
          backgroundOf(cell.attribute) == backgroundOf(static_cast<std::uint8_t>(attribute_));
      cheap = plainGlyph || plainBlank;
    }
    if (cheap) {
      for (int c = cursorColumn_; c < column; ++c) drawCell(screen.cell(row, c), out);
      return;
    }
    out += escape::kControlSequenceIntroducer;
    if (gap > 1) appendNumber(out, gap);
    out += 'C';
  } else if (column == 1 && row == cursorRow_ + 1 && cursorRow_ > 0 && cursorRow_ < kWindowBottom) {
    // The start of the next row, above the bottom of the window where a line
    // feed would scroll: shorter than placing the cursor.
    out += "\r\n";
  } else {
    appendCursorPosition(out, row, column);
  }
  cursorRow_ = row;
  cursorColumn_ = column;
}

void Renderer::drawCell(const ScreenCell& cell, std::string& out) {
  ScreenCell shown = cell;
  if (isBlank(cell.glyph) && attribute_ >= 0 &&
      backgroundOf(static_cast<std::uint8_t>(attribute_)) == backgroundOf(cell.attribute)) {
    // A blank needs only its background; the colours in force serve.
    shown.attribute = static_cast<std::uint8_t>(attribute_);
  } else {
    setAttribute(cell.attribute, out);
  }
  out += glyphTexts()[cell.glyph];
  shown_[index(cursorRow_, cursorColumn_)] = shown;
  ++cursorColumn_;
  // Past the last column the terminal's cursor waits to wrap; place it anew.
  if (cursorColumn_ > kColumns) cursorRow_ = 0;
}

bool Renderer::eraseBlankTail(const TextScreen& screen, int row, int column, std::string& out) {
  const int background = backgroundOf(screen.cell(row, column).attribute);
  int changed = 0;
  for (int c = column; c <= kColumns; ++c) {
    const ScreenCell& cell = screen.cell(row, c);
    if (!isBlank(cell.glyph) || backgroundOf(cell.attribute) != background) return false;
    if (!looksSame(cell, shown_[index(row, c)])) ++changed;
  }
  if (changed <= kEraseThreshold) return false;
  moveTo(screen, row, column, out);
  if (attribute_ < 0 || backgroundOf(static_cast<std::uint8_t>(attribute_)) != background) {
    setAttribute(screen.cell(row, column).attribute, out);
  }
  out += escape::kEraseToLineEnd;
  std::fill_n(shown_.begin() + index(row, column), kColumns - column + 1,
              ScreenCell{' ', static_cast<std::uint8_t>(attribute_)});
  return true;
}

void Renderer::drawCells(const TextScreen& screen, std::string& out) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const ScreenCell& cell = screen.cell(row, column);
      if (looksSame(cell, shown_[index(row, column)])) continue;
      if (isBlank(cell.glyph) && eraseBlankTail(screen, row, column, out)) break;
      moveTo(screen, row, column, out);
      drawCell(cell, out);
    }
  }
}

void Renderer::placeCursor(const TextScreen& screen, std::string& out) {
  const CursorShape shape = screen.cursorShape();
  if (shape == CursorShape::hidden) return;
  if (shape != cursorShape_) {
    const bool underline = shape == CursorShape::underline;
    if (cursorControl_ == CursorControl::linuxVirtualConsole) {
      out += underline ? escape::kLinuxCursorUnderline : escape::kLinuxCursorLowerHalf;
    } else {
      // Overwrite as a steady underline, insert as a steady block.
      out += underline ? escape::kCursorShapeUnderline : escape::kCursorShapeBlock;
    }
    cursorShape_ = shape;
  }
  // Past the last column the cursor shows in the last one.
  moveTo(screen, screen.row(), std::min(screen.column(), kColumns), out);
  if (!cursorVisible_) {
    out += escape::kShowCursor;
    cursorVisible_ = true;
  }
}

void Renderer::drawFrame(const TextScreen& screen, std::string& out) {
  printRow_ = screen.row();
  printColumn_ = screen.column();
  std::string body;
  if (!contentKnown_) {
    clearAll(body);
    shownScrolls_ = screen.scrollCount();
  }
  scrollWindow(screen, body);
  drawCells(screen, body);

  const bool wantVisible = screen.cursorShape() != CursorShape::hidden;
  const int wantColumn = std::min(screen.column(), kColumns);
  const bool cursorSettled = wantVisible
                                 ? cursorVisible_ && cursorShape_ == screen.cursorShape() &&
                                       cursorRow_ == screen.row() && cursorColumn_ == wantColumn
                                 : !cursorVisible_;
  if (body.empty() && cursorSettled) return;

  out += escape::kBeginSynchronizedUpdate;
  if (cursorVisible_ && (!body.empty() || !wantVisible)) {
    out += escape::kHideCursor;
    cursorVisible_ = false;
  }
  out += body;
  placeCursor(screen, out);
  out += escape::kEndSynchronizedUpdate;
}

void Renderer::drawTooSmall(int columns, int rows, std::string& out) {
  forget();
  for (const std::string_view part :
       {escape::kBeginSynchronizedUpdate, escape::kHideCursor, escape::kWholeScreenScrollRegion,
        escape::kDefaultColours, escape::kCursorHome, escape::kClearScreen}) {
    out += part;
  }
  const std::string lines[] = {
      "Window " + std::to_string(columns) + "x" + std::to_string(rows),
      "needs " + std::to_string(kColumns) + "x" + std::to_string(kRows),
  };
  for (int line = 0; line < std::min(rows, 2); ++line) {
    if (line > 0) appendCursorPosition(out, line + 1, 1);
    out += lines[line].substr(0, static_cast<std::size_t>(std::max(columns, 0)));
  }
  out += escape::kEndSynchronizedUpdate;
  cursorVisible_ = false;
}

void Renderer::appendFarewell(int terminalRows, std::string& out) {
  // The terminal's reset, just before, has ended the scroll region and the
  // colours: a line feed on the last row scrolls the whole screen.
  regionSet_ = false;
  attribute_ = -1;
  int lastOutputRow = printColumn_ > 1 ? printRow_ : 0;
  for (int row = kRows; row > lastOutputRow; --row) {
    const bool shows =
        std::any_of(shown_.begin() + index(row, 1), shown_.begin() + index(row, 1) + kColumns,
                    [](const ScreenCell& cell) {
                      return !isBlank(cell.glyph) || backgroundOf(cell.attribute) != 0;
                    });
    if (shows && contentKnown_) {
      lastOutputRow = row;
      break;
    }
  }
  const int freshRow = lastOutputRow + 1;
  const int rows = terminalRows > 0 ? terminalRows : kRows;
  if (freshRow <= rows) {
    appendCursorPosition(out, freshRow, 1);
  } else {
    appendCursorPosition(out, rows, 1);
    out += '\n';
  }
  cursorRow_ = 0;
}

}  // namespace tunlin
