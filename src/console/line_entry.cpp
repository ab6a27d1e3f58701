#include "console/line_entry.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"

namespace tunlin {
namespace {

constexpr std::string_view kCorrectIt = "Korrigieren Sie die Eingabe";
constexpr std::uint8_t kLineEnd = 13;

// The longest line with its cursor after it, starting past the last column,
// takes this many rows; they always fit into the window, so no row of the
// line ever scrolls out of it.
constexpr int kMostLineRows = (TextScreen::kColumns + kMaxEntryLength) / TextScreen::kColumns + 1;
static_assert(kMostLineRows < TextScreen::kWindowBottom);

// Control bytes of the typed text show as their symbols while it lasts.
class EchoModeOn {
 public:
  explicit EchoModeOn(TextScreen& screen) : screen_(screen) { screen_.setEchoMode(true); }
  ~EchoModeOn() { screen_.setEchoMode(false); }
  EchoModeOn(const EchoModeOn&) = delete;
  EchoModeOn& operator=(const EchoModeOn&) = delete;

 private:
  TextScreen& screen_;
};

// The cursor is seen only while the editor waits for a key.
class CursorShown {
 public:
  CursorShown(TextScreen& screen, CursorShape shape) : screen_(screen) {
    screen_.showCursor(shape);
  }
  ~CursorShown() { screen_.hideCursor(); }
  CursorShown(const CursorShown&) = delete;
  CursorShown& operator=(const CursorShown&) = delete;

 private:
  TextScreen& screen_;
};

// The typed line on the screen, from the start cell on, laid out as putChar
// writes it in echo mode. Each row of the line is found once, by the screen's
// own line end, when the line first reaches it; a scroll of the window moves
// the rows found before.
class EntryEcho {
 public:
  explicit EntryEcho(TextScreen& screen)
      : screen_(screen),
        startColumn_(screen.column()),
        rows_{screen.row()},
        scrolls_(screen.scrollCount()) {}

  // Rewrites the line from its first change on, blanks what is left of a
  // longer line shown before, and puts the print position on the cursor.
  void show(std::string_view text, std::size_t cursor) {
    const std::size_t unchanged = static_cast<std::size_t>(
        std::mismatch(text.begin(), text.end(), shown_.begin(), shown_.end()).first - text.begin());
    write(text.substr(unchanged), unchanged);
    if (shown_.size() > text.size()) {
      write(std::string(shown_.size() - text.size(), ' '), text.size());
    }
    shown_ = text;
    placeCursor(cursor);
  }

 private:
  struct Cell {
    int row = 1;
    int column = 1;
  };

  static std::size_t rowIndexOf(std::size_t offset) { return offset / TextScreen::kColumns; }
  std::size_t offsetOf(std::size_t index) const {
    return static_cast<std::size_t>(startColumn_ - 1) + index;
  }

  Cell cellOf(std::size_t index) {
    const std::size_t offset = offsetOf(index);
    while (rows_.size() <= rowIndexOf(offset)) addRow();
    return Cell{rows_[rowIndexOf(offset)], static_cast<int>(offset % TextScreen::kColumns) + 1};
  }

  void addRow() {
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
  void write(std::string_view bytes, std::size_t index) {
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

  // The position never stays past the last column: a cursor that would
  // stand there opens the next row with the blank under it.
  void placeCursor(std::size_t cursor) {
    const bool opensRow = rowIndexOf(offsetOf(cursor)) >= rows_.size();
    const Cell cell = cellOf(cursor);
    screen_.setPosition(cell.row, cell.column);
    if (opensRow) {
      screen_.putChar(' ');
      screen_.setPosition(cell.row, cell.column);
    }
  }

  TextScreen& screen_;
  int startColumn_;
  std::vector<int> rows_;
  std::uint64_t scrolls_;
  std::string shown_;
};

void bellUnless(Console& console, bool fitted) {
  if (!fitted) console.platform().bell();
}

// Blocks in the platform while no key waits; never spins.
KeyText waitForKey(Console& console, bool insertMode) {
  const CursorShown cursor(console.screen(),
                           insertMode ? CursorShape::lowerHalf : CursorShape::underline);
  Platform& platform = console.platform();
  for (;;) {
    if (std::optional<KeyText> key = platform.takeKey()) return *key;
    if (platform.inputEnded()) raiseFault(Fault::inputPastEnd);
    platform.waitForInput(console.screen());
  }
}

// On a redirected standard output the line is edited on the unseen screen
// and written once, so that a transcript shows what was typed.
void writeLineToRedirectedOutput(Console& console, std::string_view line) {
  if (console.screenOutput().redirected()) console.screenOutput().putText(line);
}

// Carries out every key but typing and Enter and the break.
void applyEdit(Console& console, LineEditor& editor, EditAction action) {
  switch (action) {
    case EditAction::deleteBefore:
      editor.deleteBefore();
      break;
    case EditAction::deleteUnder:
      editor.deleteUnder();
      break;
    case EditAction::toggleInsert:
      editor.toggleInsertMode();
      break;
    case EditAction::tab:
      bellUnless(console, editor.putTab());
      break;
    case EditAction::eraseLine:
      editor.eraseLine();
      break;
    case EditAction::moveHome:
      editor.moveHome();
      break;
    case EditAction::moveEnd:
      editor.moveEnd();
      break;
    case EditAction::moveLeft:
      editor.moveLeft();
      break;
    case EditAction::moveRight:
      bellUnless(console, editor.moveRight());
      break;
    case EditAction::moveWordLeft:
      editor.moveWordLeft();
      break;
    case EditAction::moveWordRight:
      editor.moveWordRight();
      break;
    case EditAction::eraseToEnd:
      editor.eraseToEnd();
      break;
    case EditAction::toggleKeyLine:
      console.screen().toggleKeyLine();
      break;
    case EditAction::bell:
      console.platform().bell();
      break;
    case EditAction::nothing:
    case EditAction::addCharacter:
    case EditAction::enter:
    case EditAction::breakRun:
      break;
  }
}

}  // namespace

std::string editLine(Console& console) {
  TextScreen& screen = console.screen();
  const EchoModeOn echoMode(screen);
  LineEditor editor;
  EntryEcho echo(screen);
  for (;;) {
    if (editor.hasTypeAhead() && !console.platform().keyWaiting()) {
      bellUnless(console, editor.putTypeAhead());
    }
    echo.show(editor.text(), editor.cursor());
    const KeyText key = waitForKey(console, editor.insertMode());
    const KeyBinding binding = bindingOf(key);
    if (binding.action == EditAction::addCharacter) {
      bellUnless(console, editor.typeCharacter(static_cast<char>(key.code())));
      continue;
    }
    // Every other key acts on the line with the characters typed before it.
    if (editor.hasTypeAhead()) {
      bellUnless(console, editor.putTypeAhead());
      echo.show(editor.text(), editor.cursor());
    }
    if (binding.leavesInsertMode) editor.leaveInsertMode();
    if (binding.action == EditAction::enter || binding.action == EditAction::breakRun) {
      screen.setEchoMode(false);
      writeLineToRedirectedOutput(console, editor.text());
      if (binding.action == EditAction::breakRun) console.interruptRun();
      return editor.text();
    }
    applyEdit(console, editor, binding.action);
  }
}

namespace {

NumberWidth widthOf(const NumberTarget& target) {
  if (std::holds_alternative<std::int16_t*>(target)) return NumberWidth::integer16;
  if (std::holds_alternative<std::int32_t*>(target)) return NumberWidth::integer32;
  return NumberWidth::doublePrecision;
}

// A line either reads into one value per target, or is rejected, with the
// value fault that rejected it if there was one.
struct LineReading {
  bool accepted = false;
  std::optional<Fault> valueFault;
  std::vector<NumberValue> values;
};

LineReading readLine(std::string_view line, const std::vector<NumberTarget>& targets) {
  LineReading reading;
  std::size_t next = 0;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (i > 0) {
      if (next >= line.size() || line[next] != ',') return reading;
      ++next;
    }
    const NumberRead read = readNumberItem(line, next, widthOf(targets[i]));
    if (read.fault) {
      reading.valueFault = read.fault;
      return reading;
    }
    reading.values.push_back(read.value);
    next = read.next;
  }
  reading.accepted = next >= line.size();
  return reading;
}

void assign(const NumberTarget& target, const NumberValue& value) {
  std::visit(
      [&value](auto* variable) {
        *variable = std::get<std::remove_pointer_t<decltype(variable)>>(value);
      },
      target);
}

}  // namespace

void enterNumbers(Console& console, const EntryRequest& request) {
  ScreenOutput& output = console.screenOutput();
  for (;;) {
    output.putText(request.prompt);
    if (request.questionMark) {
      output.putChar('?');
      output.putChar(' ');
    }
    const std::string line = editLine(console);
    if (request.lineEndAfter) output.putChar(kLineEnd);
    const LineReading reading = readLine(line, request.targets);
    if (reading.accepted) {
      for (std::size_t i = 0; i < request.targets.size(); ++i) {
        assign(request.targets[i], reading.values[i]);
      }
      return;
    }
    if (reading.valueFault) {
      output.putChar(kLineEnd);
      output.putText(faultMessage(*reading.valueFault));
    }
    output.putChar(kLineEnd);
    output.putText(kCorrectIt);
    output.putChar(kLineEnd);
  }
}

}  // namespace tunlin
