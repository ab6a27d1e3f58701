#include "console/terminal/renderer.h"

#include <algorithm>

#include "console/screen/pc_attribute.h"
#include "console/terminal/escape_sequences.h"

namespace tunlin {
namespace {

constexpr int kColumns = TextScreen::kColumns;
constexpr int kWindowBottom = TextScreen::kWindowBottom;
constexpr int kWrapPending = kColumns + 1;
// A blank tail longer than this is erased with one EL instead of blanks.
constexpr int kEraseThreshold = 3;

// The modes a run changes, each undone at the hand-back.
constexpr unsigned kScrollRegionMode = 1u << 0;
constexpr unsigned kColoursMode = 1u << 1;
constexpr unsigned kCursorShapeMode = 1u << 2;
constexpr unsigned kCursorHiddenMode = 1u << 3;
// Only when a frame may have been cut short.
constexpr unsigned kSynchronizedUpdateMode = 1u << 4;
constexpr unsigned kEveryMode = (1u << 5) - 1;

// The scroll region as the terminal has it: rows 1 to n, or these.
constexpr int kWholeScreen = 0;
constexpr int kRegionUnknown = -1;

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

std::string numbered(std::string_view introducer, int number, char final) {
  std::string sequence(introducer);
  sequence += std::to_string(number);
  sequence += final;
  return sequence;
}

std::string cursorPosition(int row, int column) {
  std::string sequence(escape::kControlSequenceIntroducer);
  if (row != 1 || column != 1) sequence += std::to_string(row);
  if (column != 1) {
    sequence += ';';
    sequence += std::to_string(column);
  }
  sequence += 'H';
  return sequence;
}

std::string cursorForward(int columns) {
  if (columns == 1) return std::string(escape::kControlSequenceIntroducer) + 'C';
  return numbered(escape::kControlSequenceIntroducer, columns, 'C');
}

// One column back is a backspace, which every terminal moves by.
std::string cursorBack(int columns) {
  if (columns == 1) return std::string(1, escape::kBackspace);
  return numbered(escape::kControlSequenceIntroducer, columns, 'D');
}

// The resets of the modes in `modes`, in the order a cut-off frame needs
// them: its end first.
void appendModeResets(unsigned modes, CursorControl cursorControl, std::string& out) {
  if ((modes & kSynchronizedUpdateMode) != 0) out += escape::kEndSynchronizedUpdate;
  // Resetting the region homes the cursor.
  if ((modes & kScrollRegionMode) != 0) out += escape::kWholeScreenScrollRegion;
  if ((modes & kColoursMode) != 0) out += escape::kDefaultColours;
  if ((modes & kCursorShapeMode) != 0) {
    out += cursorControl == CursorControl::linuxVirtualConsole ? escape::kLinuxCursorDefault
                                                               : escape::kCursorShapeDefault;
  }
  if ((modes & kCursorHiddenMode) != 0) out += escape::kShowCursor;
}

}  // namespace

std::string resetOfEveryMode(CursorControl cursorControl) {
  std::string bytes;
  appendModeResets(kEveryMode, cursorControl, bytes);
  return bytes;
}

Renderer::Renderer(DisplayTraits traits) : traits_(std::move(traits)) {}

void Renderer::setTerminalRows(int rows) {
  const bool shortBefore = terminalRows_ == kRows - 1;
  terminalRows_ = rows;
  if (shortBefore != (rows == kRows - 1)) forget();
}

void Renderer::forget() {
  contentKnown_ = false;
  scrolledOffKnown_ = false;
  attribute_ = -1;
  cursorRow_ = 0;
  cursorColumn_ = 0;
  cursorVisible_ = true;
  cursorShape_ = CursorShape::hidden;
  regionRows_ = kRegionUnknown;
}

void Renderer::forgetModes() {
  forget();
  changedModes_ = kEveryMode;
}

ScreenCell Renderer::modelCell(const TextScreen& screen, int terminalRow, int column) const {
  const int modelRow = sourceRows_[static_cast<std::size_t>(terminalRow)];
  ScreenCell cell = modelRow > 0 ? screen.cell(modelRow, column) : ScreenCell{};
  return shownAs(cell);
}

ScreenCell Renderer::shownAs(ScreenCell cell) const {
  // Without colours only the blinking stays; every cell takes the
  // terminal's own colours.
  if (!traits_.colours) {
    cell.attribute = static_cast<std::uint8_t>((cell.attribute & 0x80u) | pc_attribute::kDefault);
  }
  return cell;
}

bool Renderer::sameAsShown(const ScreenCell& cell, int terminalRow, int column) const {
  return looksSame(
      cell,
      shown_[static_cast<std::size_t>(terminalRow - 1)][static_cast<std::size_t>(column - 1)]);
}

bool Renderer::lineFeedMovesDown() const {
  // Without a region a line feed scrolls only on the terminal's last row,
  // below every row the model takes.
  if (regionRows_ == kWholeScreen) return true;
  return regionRows_ > 0 && cursorRow_ < regionRows_;
}

bool Renderer::scrollWouldLoseUndrawnRow(const TextScreen& screen) const {
  if (!contentKnown_) return true;
  const std::uint64_t pending = screen.scrollCount() - shownScrolls_;
  if (pending >= static_cast<std::uint64_t>(kWindowBottom)) return true;
  // Once the pending scrolls are drawn, the model's row 1 is the one the last
  // frame showed on this terminal row; 0 is the row just above the top,
  // which went to the scrollback.
  const int shownRow = 1 + static_cast<int>(pending) - (view_.firstWindowRow - 1);
  if (shownRow > view_.windowRows || (shownRow == 0 && !scrolledOffKnown_)) return true;
  const Row& shown = shownRow == 0 ? scrolledOff_ : shown_[static_cast<std::size_t>(shownRow - 1)];
  for (int column = 1; column <= kColumns; ++column) {
    if (!looksSame(shownAs(screen.cell(1, column)), shown[static_cast<std::size_t>(column - 1)])) {
      return true;
    }
  }
  return false;
}

void Renderer::setAttribute(std::uint8_t attribute, std::string& out) {
  if (attribute_ == attribute) return;
  const auto sgr = [&](bool first, int number) {
    out += first ? escape::kControlSequenceIntroducer : ";";
    out += std::to_string(number);
  };
  const int foreground = kForegroundSgr[static_cast<std::size_t>(foregroundOf(attribute))];
  const int background = kForegroundSgr[static_cast<std::size_t>(backgroundOf(attribute))] + 10;
  if (attribute_ < 0) {
    // Unknown state: start from the terminal's reset.
    sgr(true, 0);
    if (traits_.colours) {
      sgr(false, foreground);
      sgr(false, background);
    }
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
  if (traits_.colours || blinks(attribute)) changedModes_ |= kColoursMode;
}

void Renderer::clearAll(std::string& out) {
  if (regionRows_ == kRegionUnknown) setScrollRegion(terminalRows_, out);
  attribute_ = -1;
  setAttribute(pc_attribute::kDefault, out);
  out += escape::kCursorHome;
  out += escape::kClearScreen;
  for (Row& row : shown_) row.fill(ScreenCell{' ', pc_attribute::kDefault});
  scrolledOffKnown_ = false;
  cursorRow_ = 1;
  cursorColumn_ = 1;
  contentKnown_ = true;
}

void Renderer::setScrollRegion(int rows, std::string& out) {
  // Rows down to the terminal's last are the whole screen: no region.
  const int wanted = rows == terminalRows_ ? kWholeScreen : rows;
  if (regionRows_ == wanted) return;
  course_.setsRegion = true;
  if (wanted == kWholeScreen) {
    out += escape::kWholeScreenScrollRegion;
    changedModes_ &= ~kScrollRegionMode;
  } else {
    out += escape::kControlSequenceIntroducer;
    // Appended piece by piece: g++ 12 takes a string inserted before another
    // for an overlapping copy (-Wrestrict). The top is row 1 by default.
    out += ';';
    out += std::to_string(rows);
    out += 'r';
    changedModes_ |= kScrollRegionMode;
  }
  regionRows_ = wanted;
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void Renderer::setBackgroundForBlanks(const TextScreen& screen, std::string& out) {
  // The terminal blanks the rows it scrolls in with the background in force.
  const ScreenCell blank = shownAs(ScreenCell{' ', screen.attribute()});
  if (attribute_ < 0 ||
      backgroundOf(static_cast<std::uint8_t>(attribute_)) != backgroundOf(blank.attribute)) {
    setAttribute(blank.attribute, out);
  }
}

Renderer::Shift Renderer::shiftWindow(const TextScreen& screen, const ScreenView& before,
                                      std::string& out) {
  const std::uint64_t pending = screen.scrollCount() - shownScrolls_;
  shownScrolls_ = screen.scrollCount();
  const int viewMove = view_.firstWindowRow - before.firstWindowRow;
  const int shift =
      static_cast<int>(std::min<std::uint64_t>(pending, static_cast<std::uint64_t>(kRows))) +
      viewMove;
  if (shift == 0) return Shift::none;
  if (shift < 0) {
    // The view went back up one row with nothing scrolled: the terminal's
    // own scroll downwards, the rows below row 25's line only.
    const int rows = view_.windowRows;
    setScrollRegion(rows, out);
    setBackgroundForBlanks(screen, out);
    if (cursorRow_ != 1 || cursorColumn_ != 1) out += cursorPosition(1, 1);
    out += escape::kReverseIndex;
    std::copy_backward(shown_.begin(), shown_.begin() + rows - 1, shown_.begin() + rows);
    shown_[0].fill(ScreenCell{' ', static_cast<std::uint8_t>(attribute_)});
    cursorRow_ = 1;
    cursorColumn_ = 1;
    return Shift::down;
  }
  // Line feeds at the bottom of the rows that held the window: the rows flow
  // up into the terminal's own history where it keeps one. When the row
  // below them is the terminal's last and shows nothing, the whole screen
  // scrolls alike and needs no region.
  int rows = before.windowRows;
  if (before.lastRowAt == rows + 1 && before.lastRowAt == terminalRows_ &&
      regionRows_ == kWholeScreen && rowLooksBlank(before.lastRowAt)) {
    rows = before.lastRowAt;
  }
  const int count = std::min(shift, rows);
  setScrollRegion(rows, out);
  setBackgroundForBlanks(screen, out);
  // The rows are drawn top-down in one sweep, as a listing flows on a plain
  // terminal: first those that stay on the screen, where they stand before
  // the scroll, then each that comes in at the bottom before the next line
  // feed; each with what its row shows once the whole shift is done.
  for (int row = count + 1; row <= rows; ++row) {
    sourceRows_[static_cast<std::size_t>(row)] = view_.modelRowAt(row - count);
  }
  for (int row = count + 1; row < rows; ++row) drawRow(screen, row, out);
  if (cursorRow_ != rows) {
    noteCursorSent(rows, 1);
    if (cursorRow_ == rows - 1 && lineFeedMovesDown()) {
      out += "\r\n";
    } else {
      out += cursorPosition(rows, 1);
    }
    cursorRow_ = rows;
    cursorColumn_ = 1;
  }
  for (int fed = 0; fed <= count; ++fed) {
    if (fed > 0) {
      if (cursorColumn_ != 1) out += '\r';
      out += '\n';
      cursorColumn_ = 1;
      scrolledOff_ = shown_[0];
      scrolledOffKnown_ = true;
      std::copy(shown_.begin() + 1, shown_.begin() + rows, shown_.begin());
      shown_[static_cast<std::size_t>(rows - 1)].fill(
          ScreenCell{' ', static_cast<std::uint8_t>(attribute_)});
    }
    const int finalRow = rows - (count - fed);
    if (finalRow < 1) continue;  // it leaves the top before the shift is done
    sourceRows_[static_cast<std::size_t>(rows)] = view_.modelRowAt(finalRow);
    drawRow(screen, rows, out);
  }
  for (int row = 1; row <= rows; ++row) {
    sourceRows_[static_cast<std::size_t>(row)] = view_.modelRowAt(row);
  }
  return Shift::up;
}

void Renderer::noteDrawnOn(int row) {
  if (row != course_.startRow) course_.drawsOffStartRow = true;
}

void Renderer::noteCursorSent(int row, int column) {
  const bool onward =
      cursorRow_ > 0 && (row > cursorRow_ || (row == cursorRow_ && column > cursorColumn_));
  if (!onward) course_.sendsCursorBack = true;
}

bool Renderer::rowLooksBlank(int terminalRow) const {
  const Row& row = shown_[static_cast<std::size_t>(terminalRow - 1)];
  return std::all_of(row.begin(), row.end(), [](const ScreenCell& cell) {
    return isBlank(cell.glyph) && backgroundOf(cell.attribute) == 0;
  });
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
  out += traits_.characterSet.glyphBytes(cell.glyph);
  shown_[static_cast<std::size_t>(cursorRow_ - 1)][static_cast<std::size_t>(cursorColumn_ - 1)] =
      shown;
  noteDrawnOn(cursorRow_);
  ++cursorColumn_;
}

int Renderer::resendCost(const TextScreen& screen, int row, int from, int to) const {
  int cost = 0;
  for (int column = from; column < to; ++column) {
    const ScreenCell cell = modelCell(screen, row, column);
    const bool plainGlyph = !isBlank(cell.glyph) && cell.attribute == attribute_;
    const bool plainBlank =
        isBlank(cell.glyph) && attribute_ >= 0 &&
        backgroundOf(cell.attribute) == backgroundOf(static_cast<std::uint8_t>(attribute_));
    if (!(plainGlyph || plainBlank) || !sameAsShown(cell, row, column)) return -1;
    cost += static_cast<int>(traits_.characterSet.glyphBytes(cell.glyph).size());
  }
  return cost;
}

void Renderer::moveRight(const TextScreen& screen, int row, int to, std::string& out) {
  const int columns = to - cursorColumn_;
  if (columns <= 0) return;
  const int resend = resendCost(screen, row, cursorColumn_, to);
  if (resend >= 0 && resend <= static_cast<int>(cursorForward(columns).size())) {
    // Sending the cells again is shorter than moving over them.
    while (cursorColumn_ < to) drawCell(modelCell(screen, row, cursorColumn_), out);
    return;
  }
  out += cursorForward(columns);
  cursorColumn_ = to;
}

void Renderer::moveTo(const TextScreen& screen, int row, int column, std::string& out) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  noteCursorSent(row, column);
  const auto rightCost = [&](int from) {
    if (column == from) return 0;
    const int move = static_cast<int>(cursorForward(column - from).size());
    const int resend = resendCost(screen, row, from, column);
    return resend >= 0 ? std::min(move, resend) : move;
  };
  enum class Way { position, back, right, carriageReturn, nextRow };
  Way way = Way::position;
  int cost = static_cast<int>(cursorPosition(row, column).size());
  const auto consider = [&](Way candidate, int candidateCost) {
    if (candidateCost < cost) {
      way = candidate;
      cost = candidateCost;
    }
  };
  const bool wrapPending = cursorColumn_ == kWrapPending;
  if (cursorRow_ == row) {
    // A pending wrap leaves only the carriage return sure on every terminal.
    if (!wrapPending && column > cursorColumn_) consider(Way::right, rightCost(cursorColumn_));
    if (!wrapPending && column < cursorColumn_) {
      consider(Way::back, static_cast<int>(cursorBack(cursorColumn_ - column).size()));
    }
    consider(Way::carriageReturn, 1 + rightCost(1));
  } else if (cursorRow_ > 0 && row == cursorRow_ + 1 && lineFeedMovesDown()) {
    // The start of the next row, above the bottom where a line feed would
    // scroll.
    consider(Way::nextRow, 2 + rightCost(1));
  }
  switch (way) {
    case Way::position:
      out += cursorPosition(row, column);
      break;
    case Way::back:
      out += cursorBack(cursorColumn_ - column);
      break;
    case Way::right:
      moveRight(screen, row, column, out);
      break;
    case Way::carriageReturn:
      out += '\r';
      cursorColumn_ = 1;
      moveRight(screen, row, column, out);
      break;
    case Way::nextRow:
      out += "\r\n";
      cursorRow_ = row;
      cursorColumn_ = 1;
      moveRight(screen, row, column, out);
      break;
  }
  cursorRow_ = row;
  cursorColumn_ = column;
}

bool Renderer::eraseBlankTail(const TextScreen& screen, int row, int column, std::string& out) {
  const ScreenCell first = modelCell(screen, row, column);
  const int background = backgroundOf(first.attribute);
  int changed = 0;
  for (int c = column; c <= kColumns; ++c) {
    const ScreenCell cell = modelCell(screen, row, c);
    if (!isBlank(cell.glyph) || backgroundOf(cell.attribute) != background) return false;
    if (!sameAsShown(cell, row, c)) ++changed;
  }
  if (changed <= kEraseThreshold) return false;
  moveTo(screen, row, column, out);
  if (attribute_ < 0 || backgroundOf(static_cast<std::uint8_t>(attribute_)) != background) {
    setAttribute(first.attribute, out);
  }
  out += escape::kEraseToLineEnd;
  noteDrawnOn(row);
  std::fill(shown_[static_cast<std::size_t>(row - 1)].begin() + (column - 1),
            shown_[static_cast<std::size_t>(row - 1)].end(),
            ScreenCell{' ', static_cast<std::uint8_t>(attribute_)});
  return true;
}

void Renderer::drawRow(const TextScreen& screen, int terminalRow, std::string& out) {
  for (int column = 1; column <= kColumns; ++column) {
    const ScreenCell cell = modelCell(screen, terminalRow, column);
    if (sameAsShown(cell, terminalRow, column)) continue;
    if (isBlank(cell.glyph) && eraseBlankTail(screen, terminalRow, column, out)) break;
    moveTo(screen, terminalRow, column, out);
    drawCell(cell, out);
  }
}

void Renderer::placeCursor(const TextScreen& screen, std::string& out) {
  const CursorShape shape = screen.cursorShape();
  const int row = view_.terminalRowOf(screen.row());
  if (shape == CursorShape::hidden || row == 0) return;
  if (shape != cursorShape_) {
    const bool underline = shape == CursorShape::underline;
    if (traits_.cursorControl == CursorControl::linuxVirtualConsole) {
      out += underline ? escape::kLinuxCursorUnderline : escape::kLinuxCursorLowerHalf;
    } else {
      // Overwrite as a steady underline, insert as a steady block.
      out += underline ? escape::kCursorShapeUnderline : escape::kCursorShapeBlock;
    }
    cursorShape_ = shape;
    changedModes_ |= kCursorShapeMode;
  }
  // Past the last column the cursor shows in the last one.
  moveTo(screen, row, std::min(screen.column(), kColumns), out);
  if (!cursorVisible_) {
    out += escape::kShowCursor;
    cursorVisible_ = true;
    changedModes_ &= ~static_cast<unsigned>(kCursorHiddenMode);
  }
}

void Renderer::hideCursor(std::string& out) {
  out += escape::kHideCursor;
  cursorVisible_ = false;
  changedModes_ |= kCursorHiddenMode;
}

bool Renderer::needsBrackets(const FrameCourse& course, bool bodyEmpty, bool cursorShown,
                             bool cursorWanted) {
  // Brackets and the hidden cursor keep a frame from being seen half drawn.
  // A frame that only moves the cursor, or changes cells on the row it
  // stands on, needs neither; nor does one that writes only onward from the
  // cursor, as a plain terminal's output goes (a listing that flows in at
  // the bottom): half drawn, it shows the part of its output before the
  // cursor, complete. Neither kind shows or hides the cursor on the way; the
  // last placement of the cursor, at the frame's end, may go anywhere.
  if (course.clears) return true;
  const bool sameCursor = cursorShown == cursorWanted;
  const bool light =
      course.shift == Shift::none && !course.drawsOffStartRow && (bodyEmpty || sameCursor);
  // A region set homes the cursor, which must not be seen going there.
  const bool onward = course.shift != Shift::down && !course.sendsCursorBack &&
                      !(course.setsRegion && cursorShown) && sameCursor;
  return !light && !onward;
}

void Renderer::drawFrame(const TextScreen& screen, std::string& out) {
  printRow_ = screen.row();
  printColumn_ = screen.column();
  noticeShown_ = false;
  const ScreenView before = view_;
  view_ = ScreenView::of(screen, terminalRows_);
  for (int row = 0; row <= kRows; ++row) {
    sourceRows_[static_cast<std::size_t>(row)] = view_.modelRowAt(row);
  }
  course_ = FrameCourse{};
  course_.startRow = cursorRow_;
  std::string body;
  if (contentKnown_) {
    course_.shift = shiftWindow(screen, before, body);
  } else {
    course_.clears = true;
    clearAll(body);
    shownScrolls_ = screen.scrollCount();
  }
  for (int row = 1; row <= view_.terminalRows(); ++row) drawRow(screen, row, body);

  const int cursorRow = view_.terminalRowOf(screen.row());
  const bool wantVisible = screen.cursorShape() != CursorShape::hidden && cursorRow != 0;
  const int wantColumn = std::min(screen.column(), kColumns);
  const bool cursorSettled = wantVisible
                                 ? cursorVisible_ && cursorShape_ == screen.cursorShape() &&
                                       cursorRow_ == cursorRow && cursorColumn_ == wantColumn
                                 : !cursorVisible_;
  if (body.empty() && cursorSettled) return;

  if (!needsBrackets(course_, body.empty(), cursorVisible_, wantVisible)) {
    if (cursorVisible_ && !wantVisible) hideCursor(out);
    out += body;
    placeCursor(screen, out);
    return;
  }
  out += escape::kBeginSynchronizedUpdate;
  if (cursorVisible_) hideCursor(out);
  out += body;
  placeCursor(screen, out);
  out += escape::kEndSynchronizedUpdate;
}

void Renderer::drawTooSmall(int columns, int rows, std::string& out) {
  forget();
  regionRows_ = kWholeScreen;
  for (const std::string_view part :
       {escape::kBeginSynchronizedUpdate, escape::kHideCursor, escape::kWholeScreenScrollRegion,
        escape::kDefaultColours, escape::kCursorHome, escape::kClearScreen}) {
    out += part;
  }
  const std::string lines[] = {
      "Window " + std::to_string(columns) + "x" + std::to_string(rows),
      "needs " + std::to_string(kColumns) + "x" + std::to_string(kRows - 1),
  };
  for (int line = 0; line < std::min(rows, 2); ++line) {
    if (line > 0) out += cursorPosition(line + 1, 1);
    out += lines[line].substr(0, static_cast<std::size_t>(std::max(columns, 0)));
  }
  out += escape::kEndSynchronizedUpdate;
  cursorVisible_ = false;
  changedModes_ &=
      ~static_cast<unsigned>(kScrollRegionMode | kColoursMode | kSynchronizedUpdateMode);
  changedModes_ |= kCursorHiddenMode;
  noticeShown_ = true;
}

void Renderer::appendHandBack(std::string& out) {
  // The placement below is absolute, wherever the resets leave the cursor.
  appendModeResets(changedModes_, traits_.cursorControl, out);
  const bool cursorStays =
      (changedModes_ & kScrollRegionMode) == 0 && regionRows_ != kRegionUnknown;
  changedModes_ = 0;
  regionRows_ = kWholeScreen;
  attribute_ = -1;
  cursorShape_ = CursorShape::hidden;
  cursorVisible_ = true;
  const int rows = terminalRows_ > 0 ? terminalRows_ : kRows;
  if (noticeShown_) {
    // Below the notice of the small window.
    out += escape::kFreshLineBelowBottom;
    cursorRow_ = 0;
    return;
  }
  int lastOutputRow = printColumn_ > 1 ? view_.terminalRowOf(printRow_) : 0;
  for (int row = view_.terminalRows(); row > lastOutputRow && contentKnown_; --row) {
    if (!rowLooksBlank(row)) {
      lastOutputRow = row;
      break;
    }
  }
  // With the region reset, a line feed on the last row scrolls the whole
  // screen.
  const int freshRow = lastOutputRow + 1;
  const int rowAbove = std::min(freshRow, rows + 1) - 1;
  if (cursorStays && cursorRow_ == freshRow && cursorColumn_ == 1) {
    // There already.
  } else if (cursorStays && cursorRow_ > 0 && cursorRow_ == rowAbove) {
    out += "\r\n";
  } else if (freshRow <= rows) {
    out += cursorPosition(freshRow, 1);
  } else {
    out += cursorPosition(rows, 1);
    out += '\n';
  }
  cursorRow_ = 0;
}

}  // namespace tunlin
