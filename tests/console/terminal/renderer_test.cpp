#include "console/terminal/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/terminal/screen_view.h"
#include "faults/run_end.h"
#include "text/cp437.h"

namespace tunlin {
namespace {

using namespace std::string_literals;

// The SGR foreground numbers of the PC colours 0 to 15.
constexpr std::array<int, 16> kSgrOfColour = {30, 34, 32, 36, 31, 35, 33, 37,
                                              90, 94, 92, 96, 91, 95, 93, 97};

// A small model of a terminal that understands the sequences the renderer
// sends, so a test can check what the terminal shows instead of how the
// bytes look. Anything it does not know fails the test.
class MiniTerminal {
 public:
  struct Cell {
    char32_t character = U' ';
    int foreground = 37;
    int background = 40;
    bool blink = false;
  };

  explicit MiniTerminal(int columns = 80, int rows = 25)
      : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {
    bottom_ = rows_;
  }

  void feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == 'M') {
        reverseIndex();
        i += 2;
      } else if (byte == 0x1b) {
        i = escape(bytes, i);
      } else if (byte == 8) {
        column_ = std::max(1, column_ - 1);
        pendingWrap_ = false;
        ++i;
      } else if (byte == '\n') {
        lineFeed();
        ++i;
      } else if (byte == '\r') {
        column_ = 1;
        pendingWrap_ = false;
        ++i;
      } else if (byte == 7) {
        ++bells;
        ++i;
      } else {
        ASSERT_GE(byte, 0x20) << "control byte " << int{byte} << " at " << i;
        i = character(bytes, i);
      }
    }
  }

  const Cell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorStyle() const { return cursorStyle_; }
  int bells = 0;
  // The rows that left the top of the screen, oldest first, as text.
  std::vector<std::u32string> history;

  std::u32string rowText(int row) const {
    std::u32string text;
    for (int column = 1; column <= columns_; ++column) text += at(row, column).character;
    return text;
  }

 private:
  Cell& cell(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }

  Cell blank() const { return Cell{U' ', 37, pen_.background, false}; }

  void reverseIndex() {
    pendingWrap_ = false;
    if (row_ == top_) {
      for (int r = bottom_; r > top_; --r) {
        for (int c = 1; c <= columns_; ++c) cell(r, c) = cell(r - 1, c);
      }
      for (int c = 1; c <= columns_; ++c) cell(top_, c) = blank();
    } else if (row_ > 1) {
      --row_;
    }
  }

  void lineFeed() {
    pendingWrap_ = false;
    if (row_ == bottom_) {
      // As xterm does, a region that starts at the top keeps its rows.
      if (top_ == 1) history.push_back(rowText(1));
      for (int r = top_; r < bottom_; ++r) {
        for (int c = 1; c <= columns_; ++c) cell(r, c) = cell(r + 1, c);
      }
      for (int c = 1; c <= columns_; ++c) cell(bottom_, c) = blank();
    } else if (row_ < rows_) {
      ++row_;
    }
  }

  std::size_t character(const std::string& bytes, std::size_t i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
      code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    if (pendingWrap_) {
      column_ = 1;
      lineFeed();
    }
    Cell& target = cell(row_, column_);
    target = pen_;
    target.character = code;
    if (column_ == columns_) {
      pendingWrap_ = true;
    } else {
      ++column_;
    }
    return i + length;
  }

  std::size_t escape(const std::string& bytes, std::size_t i) {
    EXPECT_LT(i + 1, bytes.size());
    EXPECT_EQ(bytes[i + 1], '[') << "only CSI sequences are expected";
    std::size_t k = i + 2;
    std::string prefix;
    if (bytes[k] == '?') prefix = bytes[k++];
    std::vector<int> numbers;
    std::string current;
    std::string intermediate;
    for (; k < bytes.size(); ++k) {
      const char c = bytes[k];
      if (c >= '0' && c <= '9') {
        current += c;
      } else if (c == ';') {
        numbers.push_back(current.empty() ? 0 : std::stoi(current));
        current.clear();
      } else if (c == ' ') {
        intermediate += c;
      } else {
        break;
      }
    }
    if (!current.empty() || !numbers.empty()) {
      numbers.push_back(current.empty() ? 0 : std::stoi(current));
    }
    const char final = bytes[k];
    const auto number = [&](std::size_t n, int fallback) {
      return n < numbers.size() && numbers[n] != 0 ? numbers[n] : fallback;
    };
    pendingWrap_ = pendingWrap_ && (final == 'm' || final == 'h' || final == 'l');
    if (prefix == "?") {
      if (final == 'h' || final == 'l') {
        if (number(0, 0) == 25) cursorVisible_ = final == 'h';
        EXPECT_TRUE(number(0, 0) == 25 || number(0, 0) == 2026);
      } else {
        EXPECT_EQ(final, 'c');
        cursorStyle_ = 100 + number(0, 0);
      }
    } else if (!intermediate.empty()) {
      EXPECT_EQ(final, 'q');
      cursorStyle_ = number(0, 0);
    } else {
      switch (final) {
        case 'H':
          row_ = std::min(rows_, number(0, 1));
          column_ = std::min(columns_, number(1, 1));
          break;
        case 'C':
          column_ = std::min(columns_, column_ + number(0, 1));
          break;
        case 'D':
          column_ = std::max(1, column_ - number(0, 1));
          break;
        case 'K':
          for (int c = column_; c <= columns_; ++c) cell(row_, c) = blank();
          break;
        case 'J':
          EXPECT_EQ(number(0, 0), 2);
          for (Cell& each : cells_) each = blank();
          break;
        case 'r':
          top_ = number(0, 1);
          bottom_ = std::min(rows_, number(1, rows_));
          row_ = 1;
          column_ = 1;
          break;
        case 'm':
          if (numbers.empty()) numbers.push_back(0);
          for (const int n : numbers) sgr(n);
          break;
        default:
          ADD_FAILURE() << "unexpected CSI final " << final;
      }
    }
    return k + 1;
  }

  void sgr(int n) {
    if (n == 0) {
      pen_ = Cell{};
    } else if (n == 5) {
      pen_.blink = true;
    } else if (n == 25) {
      pen_.blink = false;
    } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
      pen_.foreground = n;
    } else if (n >= 40 && n <= 47) {
      pen_.background = n;
    } else {
      ADD_FAILURE() << "unexpected SGR " << n;
    }
  }

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  Cell pen_;
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;
  int top_ = 1;
  int bottom_;
  bool cursorVisible_ = true;
  int cursorStyle_ = 0;
};

// Whether the terminal shows what the model holds, cell by cell, on the rows
// its height makes it show; without colours, in the terminal's own.
::testing::AssertionResult showsModel(const MiniTerminal& terminal, const TextScreen& screen,
                                      int terminalRows = TextScreen::kRows, bool colours = true) {
  const ScreenView view = ScreenView::of(screen, terminalRows);
  for (int row = 1; row <= view.terminalRows(); ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const ScreenCell& want = screen.cell(view.modelRowAt(row), column);
      const MiniTerminal::Cell& got = terminal.at(row, column);
      const bool blank = want.glyph == ' ' || want.glyph == 0;
      const char32_t character = blank ? U' ' : cp437::toUnicode(want.glyph);
      const int background = colours ? 40 + kSgrOfColour[(want.attribute >> 4) & 7] - 30 : 40;
      const int foreground = colours ? kSgrOfColour[want.attribute & 0x0F] : 37;
      bool same = got.character == character && got.background == background;
      if (!blank) {
        same = same && got.foreground == foreground && got.blink == ((want.attribute & 0x80) != 0);
      }
      if (!same) {
        return ::testing::AssertionFailure()
               << "terminal cell " << row << "," << column << ": glyph " << int{want.glyph}
               << " attribute " << int{want.attribute} << " shows U+" << std::hex
               << static_cast<std::uint32_t>(got.character) << std::dec << " fg " << got.foreground
               << " bg " << got.background << " blink " << got.blink;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The model as a plain terminal of its width would keep the lines.
std::u32string lineText(const std::string& text) {
  std::u32string line(text.begin(), text.end());
  line.resize(TextScreen::kColumns, U' ');
  return line;
}

class RendererTest : public ::testing::Test {
 protected:
  // One frame, fed to the mini terminal as well.
  std::string frame() {
    std::string out;
    renderer.drawFrame(screen, out);
    terminal.feed(out);
    return out;
  }
  // The first frame of a run: the model cleared, as the program's first
  // screen operation does.
  void startRun() {
    screen.clearScreen();
    frame();
  }
  void printLine(const std::string& text) {
    screen.putText(text);
    screen.lineEnd();
  }

  TextScreen screen;
  Renderer renderer;
  MiniTerminal terminal;
};

TEST_F(RendererTest, FirstFrameClearsTheTerminalAndDrawsTheText) {
  screen.clearScreen();
  screen.putText("Hello");
  const std::string out = frame();
  EXPECT_EQ(out.rfind("\x1b[?2026h", 0), 0u) << "the frame starts synchronised output";
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos) << "the cursor is hidden while drawing";
  EXPECT_NE(out.find("\x1b[0;37;40m\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("Hello"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 8), "\x1b[?2026l");
  EXPECT_EQ(out.find("      "), std::string::npos) << "blank cells are not sent one by one";
  EXPECT_TRUE(showsModel(terminal, screen));
  EXPECT_FALSE(terminal.cursorVisible());
}

TEST_F(RendererTest, UnchangedFrameSendsNothing) {
  startRun();
  screen.putText("Some text");
  frame();
  EXPECT_EQ(frame(), "");
  // A hidden cursor that moves changes nothing on the terminal.
  screen.moveCursor(10, 10);
  EXPECT_EQ(frame(), "");
  // Nor does a cell written again with what it holds.
  screen.moveCursor(1, 1);
  screen.putText("Some");
  EXPECT_EQ(frame(), "");
}

TEST_F(RendererTest, OnlyChangedCellsAreSent) {
  startRun();
  screen.moveCursor(3, 1);
  screen.putText("Hello world, all of it");
  frame();
  screen.moveCursor(3, 7);
  screen.putText("W");
  const std::string out = frame();
  // Back from the end of the text to the cell, the one cell; a frame on the
  // cursor's row needs no brackets.
  EXPECT_EQ(out, "\x1b[16DW");
  EXPECT_TRUE(showsModel(terminal, screen));
}

TEST_F(RendererTest, ShortGapsAreSentAgainLongGapsSkipped) {
  startRun();
  screen.putText("abcdefghijklmnop");
  frame();
  screen.moveCursor(1, 1);
  screen.putText("A");
  screen.moveCursor(1, 4);
  screen.putText("D");  // gap "bc": cheaper to send again than to move
  screen.moveCursor(1, 12);
  screen.putText("L");  // gap of 7 cells: moved over
  const std::string out = frame();
  EXPECT_NE(out.find("AbcD\x1b[7CL"), std::string::npos) << out;
  EXPECT_TRUE(showsModel(terminal, screen));
}

TEST_F(RendererTest, CursorMovesTakeTheShortestForm) {
  struct Case {
    std::string name;
    int fromRow, fromColumn;  // where the last frame left the cursor
    int row, column;          // where the next change is
    std::string move;
  };
  const Case cases[] = {
      {"start of the row", 5, 40, 5, 1, "\r"},
      {"one back", 5, 40, 5, 39, "\b"},
      {"far back", 5, 40, 5, 20, "\x1b[20D"},
      {"near the start: return, then the cells again", 5, 40, 5, 3, "\raa"},
      {"start of the next row", 5, 40, 6, 1, "\r\n"},
      {"near the start of the next row", 5, 40, 6, 3, "\r\naa"},
      {"further into the next row", 5, 40, 6, 12, "\x1b[6;12H"},
      {"two rows down", 5, 40, 7, 1, "\x1b[7H"},
      {"a row up", 5, 40, 4, 40, "\x1b[4;40H"},
      {"from row 24 to row 25 before any scroll", 24, 40, 25, 1, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen model;
    Renderer fresh;
    MiniTerminal shown;
    model.clearScreen();
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      model.moveCursor(static_cast<std::int16_t>(row), 1);
      model.putText(std::string(79, static_cast<char>(row == 25 ? 'z' : 'a' + row % 2)));
    }
    model.moveCursor(static_cast<std::int16_t>(c.fromRow), 1);
    model.putText(std::string(static_cast<std::size_t>(c.fromColumn - 1), 'a'));
    model.moveCursor(static_cast<std::int16_t>(c.fromRow), static_cast<std::int16_t>(c.fromColumn));
    model.showCursor(CursorShape::underline);
    std::string first;
    fresh.drawFrame(model, first);
    shown.feed(first);
    model.moveCursor(static_cast<std::int16_t>(c.row), static_cast<std::int16_t>(c.column));
    model.putText("#");
    model.moveCursor(static_cast<std::int16_t>(c.row), static_cast<std::int16_t>(c.column));
    model.hideCursor();
    std::string out;
    fresh.drawFrame(model, out);
    shown.feed(out);
    EXPECT_NE(out.find(c.move + "#"), std::string::npos) << ::testing::PrintToString(out);
    EXPECT_TRUE(showsModel(shown, model));
  }
}

TEST_F(RendererTest, BelowTheScrollRegionALineFeedWouldScroll) {
  startRun();
  for (int line = 1; line <= 30; ++line) printLine("line " + std::to_string(line));
  frame();  // the region is set
  screen.moveCursor(24, 1);
  screen.putText("bottom");
  screen.moveCursor(25, 1);
  screen.putText("status");
  const std::string out = frame();
  EXPECT_NE(out.find("bottom\x1b[25Hstatus"), std::string::npos) << out;
  EXPECT_TRUE(showsModel(terminal, screen));
}

TEST_F(RendererTest, SgrOnlyWhereTheAttributeChanges) {
  startRun();
  screen.setForeground(12);
  screen.putText("ab");
  screen.setForeground(14);
  screen.putText("cd");
  screen.putText(" ");  // a blank keeps the colours in force
  screen.setForeground(7);
  screen.putText("  ");
  screen.putText("e");
  const std::string out = frame();
  EXPECT_NE(out.find("\x1b[91mab\x1b[93mcd   \x1b[37me"), std::string::npos) << out;
  EXPECT_TRUE(showsModel(terminal, screen));
}

TEST_F(RendererTest, ColoursMapToTheirSgrNumbers) {
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    TextScreen model;
    Renderer fresh;
    std::string first;
    model.clearScreen();
    fresh.drawFrame(model, first);
    model.setForeground(static_cast<std::int16_t>(colour));
    model.putText("X");
    std::string out;
    fresh.drawFrame(model, out);
    // From light grey on black, only the foreground changes.
    const std::string expected =
        colour == 7 ? "X" : "\x1b[" + std::to_string(kSgrOfColour[colour]) + "mX";
    EXPECT_EQ(out, expected);
  }
}

TEST_F(RendererTest, BlinkingForegroundsUseSgrFive) {
  startRun();
  screen.setForeground(28);  // light red, blinking
  screen.putText("B");
  screen.setForeground(12);
  screen.putText("s");
  screen.setForeground(31);  // bright white, blinking
  screen.putText("W");
  const std::string out = frame();
  EXPECT_NE(out.find("\x1b[91;5mB\x1b[25ms\x1b[97;5mW"), std::string::npos) << out;
  EXPECT_TRUE(showsModel(terminal, screen));
}

TEST_F(RendererTest, GlyphsGoOutAsTheirUnicodeCharacters) {
  struct Case {
    std::uint8_t glyph;
    std::string utf8;
  };
  const Case cases[] = {
      {196, "\u2500"},  // the rule line
      {27, "\u2190"},   // the arrow of the escape byte
      {1, "\u263A"},    // the face of byte 1
      {8, "\u25D8"},    // byte 8 is a symbol, no backspace
      {127, "\u2302"},  // the house
      {129, "\u00FC"},  // u umlaut
      {0, " "},         // byte 0 shows as an empty cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.glyph});
    TextScreen model;
    Renderer fresh;
    std::string first;
    model.clearScreen();
    fresh.drawFrame(model, first);
    model.putText("<");
    model.setEchoMode(true);  // so that every control byte is glyph-written
    model.putChar(c.glyph);
    model.putText(">");
    std::string out;
    fresh.drawFrame(model, out);
    EXPECT_NE(out.find("<" + c.utf8 + ">"), std::string::npos) << out;
  }
}

TEST_F(RendererTest, HelpTextFullOfEscapeBytesGoesOutAsGlyphs) {
  startRun();
  const std::string helpText =
      "\x1b[31mred\x1b[2J\x1b]0;title\x1b\\ \x1b[?25h\x9b"
      "1m";
  screen.putText(helpText);
  const std::string out = frame();
  EXPECT_NE(out.find("\u2190[31mred\u2190[2J\u2190]0;title\u2190\\ \u2190[?25h\u00A2"
                     "1m"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("\x1b[31m"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(out.find("\x1b]"), std::string::npos);
  EXPECT_EQ(out.find('\x9b'), std::string::npos) << "no 8-bit CSI either";
  EXPECT_TRUE(showsModel(terminal, screen));
}

TEST_F(RendererTest, ScrollsBecomeTheTerminalsOwnScroll) {
  startRun();
  for (int line = 1; line <= 23; ++line) printLine("line " + std::to_string(line));
  screen.moveCursor(25, 1);
  screen.putText("status");
  screen.moveCursor(24, 1);
  frame();
  printLine("line 24");
  printLine("line 25");
  printLine("line 26");
  const std::string out = frame();
  EXPECT_NE(out.find("\x1b[;24r"), std::string::npos) << "the region leaves row 25 alone";
  // Each row drawn at the bottom, then fed up, as a listing flows.
  EXPECT_NE(out.find("\x1b[24Hline 24\r\nline 25\r\nline 26\r\n"), std::string::npos)
      << ::testing::PrintToString(out);
  EXPECT_EQ(out.find("line 10"), std::string::npos) << "rows that moved are not sent again";
  EXPECT_EQ(out.find("status"), std::string::npos);
  EXPECT_TRUE(showsModel(terminal, screen));

  printLine("line 27");
  const std::string next = frame();
  EXPECT_EQ(next.find("\x1b[;24r"), std::string::npos) << "the region is set once";
  EXPECT_TRUE(showsModel(terminal, screen));
}

TEST_F(RendererTest, MoreScrollsThanTheWindowHoldsClearIt) {
  startRun();
  for (int line = 1; line <= 60; ++line) printLine("line " + std::to_string(line));
  const std::string out = frame();
  EXPECT_EQ(out.find(std::string(25, '\n')), std::string::npos) << "at most 24 line feeds";
  EXPECT_TRUE(showsModel(terminal, screen));
}

TEST_F(RendererTest, RowOneUndrawnOnlyWhenAScrollWouldLoseIt) {
  startRun();
  for (int line = 1; line <= 23; ++line) printLine("line " + std::to_string(line));
  frame();
  EXPECT_FALSE(renderer.scrollWouldLoseUndrawnRow(screen)) << "row 1 is on the terminal";
  // Scrolls not drawn yet: row 1 of the model is still shown, one row down.
  printLine("line 24");
  printLine("line 25");
  EXPECT_FALSE(renderer.scrollWouldLoseUndrawnRow(screen));
  // A row 1 written after the last frame has never been seen.
  screen.moveCursor(1, 1);
  screen.putText("new");
  EXPECT_TRUE(renderer.scrollWouldLoseUndrawnRow(screen));
  frame();
  EXPECT_FALSE(renderer.scrollWouldLoseUndrawnRow(screen));
  // A whole window of new rows: row 1 came after the frame.
  screen.moveCursor(24, 1);
  for (int line = 1; line <= 24; ++line) printLine("more " + std::to_string(line));
  EXPECT_TRUE(renderer.scrollWouldLoseUndrawnRow(screen));
}

TEST_F(RendererTest, CursorShapesAndVisibility) {
  struct Case {
    CursorControl control;
    CursorShape shape;
    std::string shapeBytes;
  };
  const Case cases[] = {
      {CursorControl::decscusr, CursorShape::underline, "\x1b[4 q"},
      {CursorControl::decscusr, CursorShape::lowerHalf, "\x1b[2 q"},
      {CursorControl::linuxVirtualConsole, CursorShape::underline, "\x1b[?2c"},
      {CursorControl::linuxVirtualConsole, CursorShape::lowerHalf, "\x1b[?4c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shapeBytes.substr(1));
    TextScreen model;
    Renderer fresh(DisplayTraits{c.control});
    std::string first;
    model.clearScreen();
    fresh.drawFrame(model, first);
    model.moveCursor(5, 12);
    model.showCursor(c.shape);
    // Frames that only move the cursor, or write at it, go without brackets.
    std::string shown;
    fresh.drawFrame(model, shown);
    EXPECT_EQ(shown, c.shapeBytes + "\x1b[5;12H\x1b[?25h");
    // A typed character is its byte: it moves the cursor on by itself, and the
    // shape is not sent again.
    model.putText("x");
    std::string typed;
    fresh.drawFrame(model, typed);
    EXPECT_EQ(typed, "x");
    model.hideCursor();
    std::string hidden;
    fresh.drawFrame(model, hidden);
    EXPECT_EQ(hidden, "\x1b[?25l");
  }
}

TEST_F(RendererTest, CursorPastTheLastColumnShowsInColumnEighty) {
  startRun();
  screen.moveCursor(2, 1);
  screen.putText(std::string(80, 'x'));
  ASSERT_EQ(screen.column(), 81);
  screen.showCursor(CursorShape::underline);
  frame();
  EXPECT_EQ(terminal.row(), 2);
  EXPECT_EQ(terminal.column(), 80);
  EXPECT_TRUE(terminal.cursorVisible());
  EXPECT_TRUE(showsModel(terminal, screen));
}

TEST_F(RendererTest, ClearedRowsAreErasedNotOverwritten) {
  startRun();
  for (int line = 1; line <= 20; ++line) printLine(std::string(70, 'a' + line % 26));
  frame();
  screen.clearScreen();
  const std::string out = frame();
  EXPECT_NE(out.find("\x1b[K"), std::string::npos);
  EXPECT_LT(out.size(), 20u * 12u) << "about one short sequence per row";
  EXPECT_TRUE(showsModel(terminal, screen));
}

TEST_F(RendererTest, ForgetDrawsEverythingAgain) {
  startRun();
  screen.putText("kept");
  frame();
  renderer.forget();
  MiniTerminal fresh;
  std::string out;
  renderer.drawFrame(screen, out);
  fresh.feed(out);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_TRUE(showsModel(fresh, screen));
}

TEST_F(RendererTest, TooSmallShowsBothSizesInWhatFits) {
  struct Case {
    int columns;
    int rows;
    std::string firstLine;
    bool secondLine;
  };
  const Case cases[] = {
      {60, 20, "Window 60x20", true},
      {8, 20, "Window 8", true},
      {79, 1, "Window 79x1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    std::string out;
    renderer.drawTooSmall(c.columns, c.rows, out);
    EXPECT_NE(out.find("\x1b[2J" + c.firstLine + (c.secondLine ? "\x1b[2H" : "")),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("needs 80x24") != std::string::npos, c.secondLine && c.columns >= 11);
  }
  // Large enough again: the model is drawn from scratch.
  std::string out;
  renderer.drawFrame(screen, out);
  EXPECT_NE(out.find("\x1b[H\x1b[2J"), std::string::npos);
}

TEST_F(RendererTest, HandBackPutsThePromptOnAFreshRowBelowTheOutput) {
  struct Case {
    std::string name;
    std::function<void(TextScreen&)> draw;
    int terminalRows;
    int promptRow;      // where the terminal's cursor ends up
    bool screenPushed;  // the output reached the last row: one row up
  };
  const auto statusLine = [](TextScreen& s) {
    s.moveCursor(25, 1);
    s.putText("status");
    s.moveCursor(1, 1);
  };
  const Case cases[] = {
      {"listing ended with a line end",
       [](TextScreen& s) {
         for (int i = 0; i < 5; ++i) {
           s.putText("row");
           s.lineEnd();
         }
       },
       25, 6, false},
      {"position in the middle of a row", [](TextScreen& s) { s.putText("half a line"); }, 25, 2,
       false},
      {"the cursor shown elsewhere",
       [](TextScreen& s) {
         s.moveCursor(9, 1);
         s.putText("text");
         s.moveCursor(3, 1);
         s.showCursor(CursorShape::underline);
       },
       25, 10, false},
      {"status line on row 25 of a 25-row terminal", statusLine, 25, 25, true},
      {"status line on row 25 of a taller terminal", statusLine, 40, 26, false},
      {"status line on the bottom row of a 24-row terminal", statusLine, 24, 24, true},
      {"blank screen", [](TextScreen&) {}, 25, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen model;
    Renderer fresh;
    MiniTerminal shown(80, c.terminalRows);
    fresh.setTerminalRows(c.terminalRows);
    model.clearScreen();
    c.draw(model);
    std::string out;
    fresh.drawFrame(model, out);
    model.hideCursor();
    fresh.appendHandBack(out);
    shown.feed(out);
    EXPECT_EQ(shown.row(), c.promptRow);
    EXPECT_EQ(shown.column(), 1);
    EXPECT_EQ(shown.history.size(), c.screenPushed ? 1u : 0u);
    EXPECT_TRUE(shown.cursorVisible());
  }
}

TEST_F(RendererTest, HandBackResetsOnlyTheModesTheRunSet) {
  struct Case {
    std::string name;
    bool colours;
    std::function<void(TextScreen&)> run;
    std::string resets;
  };
  const Case cases[] = {
      {"a listing that scrolled", true,
       [](TextScreen& s) {
         for (int i = 0; i < 30; ++i) s.lineEnd();
       },
       "\x1b[r\x1b[0m\x1b[?25h"},
      {"a line entry's cursor", true,
       [](TextScreen& s) {
         s.showCursor(CursorShape::lowerHalf);
         s.putText("1");
       },
       "\x1b[0m\x1b[0 q"},
      {"no colours", false, [](TextScreen& s) { s.putText("x"); }, "\x1b[?25h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen model;
    Renderer fresh(DisplayTraits{CursorControl::decscusr, c.colours, CharacterSet::utf8()});
    model.clearScreen();
    std::string out;
    fresh.drawFrame(model, out);
    c.run(model);
    fresh.drawFrame(model, out);
    std::string handBack;
    fresh.appendHandBack(handBack);
    EXPECT_EQ(handBack.substr(0, c.resets.size()), c.resets) << ::testing::PrintToString(handBack);
    EXPECT_EQ(handBack.find("\x1b[?2026l"), std::string::npos) << "no frame was cut off";
  }
  // After a write that may have stopped inside a frame, every mode.
  Renderer cut;
  std::string out;
  cut.drawFrame(screen, out);
  cut.forgetModes();
  std::string handBack;
  cut.appendHandBack(handBack);
  EXPECT_EQ(handBack.rfind(resetOfEveryMode(CursorControl::decscusr), 0), 0u);
  EXPECT_NE(handBack.find("\x1b[?2026l"), std::string::npos);
}

TEST_F(RendererTest, ATypedCharacterCostsItsByte) {
  startRun();
  screen.moveCursor(5, 1);
  screen.putText("Steps min Was: 0? ");
  screen.showCursor(CursorShape::underline);
  frame();
  struct Step {
    std::string name;
    std::function<void(TextScreen&)> edit;
    std::string bytes;
  };
  const Step steps[] = {
      {"a digit at the end", [](TextScreen& s) { s.putText("1"); }, "1"},
      {"the next one", [](TextScreen& s) { s.putText("2"); }, "2"},
      {"backspace at the end",
       [](TextScreen& s) {
         s.setPosition(5, 20);
         s.putText(" ");
         s.setPosition(5, 20);
       },
       "\b \b"},
      {"the cursor one back", [](TextScreen& s) { s.setPosition(5, 19); }, "\b"},
      {"a glyph outside ASCII", [](TextScreen& s) { s.putText("\x81"); }, "\u00FC"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.edit(screen);
    EXPECT_EQ(frame(), step.bytes);
    EXPECT_TRUE(showsModel(terminal, screen));
    EXPECT_TRUE(terminal.cursorVisible());
    EXPECT_EQ(terminal.row(), screen.row());
    EXPECT_EQ(terminal.column(), screen.column());
  }
  // A change on another row goes in brackets, with the cursor hidden.
  screen.moveCursor(1, 1);
  screen.putText("elsewhere");
  screen.setPosition(5, 20);
  const std::string out = frame();
  EXPECT_EQ(out.rfind("\x1b[?2026h\x1b[?25l", 0), 0u) << ::testing::PrintToString(out);
  EXPECT_TRUE(showsModel(terminal, screen));
}

TEST_F(RendererTest, WithoutColoursNoColourCodesAreSent) {
  Renderer plain(DisplayTraits{CursorControl::decscusr, false, CharacterSet::utf8()});
  MiniTerminal shown;
  screen.clearScreen();
  screen.setForeground(14);
  screen.putText("yellow");
  screen.setForeground(28);  // light red, blinking
  screen.putText("blink");
  screen.setForeground(12);
  screen.putText("red");
  std::string out;
  plain.drawFrame(screen, out);
  shown.feed(out);
  EXPECT_NE(out.find("\x1b[0m"), std::string::npos) << "the terminal's own colours";
  EXPECT_NE(out.find("yellow\x1b[5mblink\x1b[25mred"), std::string::npos)
      << ::testing::PrintToString(out);
  for (const char* colour : {"\x1b[3", "\x1b[4", "\x1b[9", ";3", ";4", ";9"}) {
    EXPECT_EQ(out.find(colour), std::string::npos) << colour + 1;
  }
  EXPECT_TRUE(showsModel(shown, screen, TextScreen::kRows, false));
}

TEST_F(RendererTest, GlyphsInASetOfOneByteACharacter) {
  struct Case {
    std::string codeset;
    std::string rule;     // the rule line's glyph 196
    std::string message;  // "Überlauf drücken" as code page 437 bytes
  };
  const Case cases[] = {
      {"ISO-8859-1", "-",
       "\xDC"
       "berlauf dr\xFC"
       "cken"},
      {"ANSI_X3.4-1968", "-", "Uberlauf drucken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeset);
    TextScreen model;
    Renderer fresh(DisplayTraits{CursorControl::decscusr, true, CharacterSet::named(c.codeset)});
    model.clearScreen();
    model.putText(std::string(3, '\xC4'));
    model.moveCursor(2, 1);
    model.putText(
        "\x9A"
        "berlauf dr\x81"
        "cken");
    std::string out;
    fresh.drawFrame(model, out);
    EXPECT_NE(out.find(c.rule + c.rule + c.rule), std::string::npos)
        << ::testing::PrintToString(out);
    EXPECT_NE(out.find(c.message), std::string::npos) << ::testing::PrintToString(out);
  }
}

// At 24 rows the terminal shows the rows the view chooses, frame by frame.
TEST_F(RendererTest, ATwentyFourRowTerminalShowsTheChosenRows) {
  MiniTerminal shown(80, 24);
  renderer.setTerminalRows(24);
  const auto draw = [&] {
    std::string out;
    renderer.drawFrame(screen, out);
    shown.feed(out);
    return out;
  };
  screen.clearScreen();
  screen.putText("title");
  draw();
  EXPECT_EQ(shown.rowText(1), lineText("title"));
  // A status line under the text: rows 1 to 23 and the status on the bottom.
  screen.moveCursor(25, 1);
  screen.putText("status");
  screen.moveCursor(3, 1);
  draw();
  EXPECT_EQ(shown.rowText(1), lineText("title"));
  EXPECT_EQ(shown.rowText(24), lineText("status"));
  EXPECT_TRUE(showsModel(shown, screen, 24));
  // The text reaches row 24: rows 2 to 25, the title goes to the scrollback.
  screen.moveCursor(24, 1);
  screen.putText("row 24");
  draw();
  EXPECT_EQ(shown.rowText(23), lineText("row 24"));
  EXPECT_EQ(shown.rowText(24), lineText("status"));
  ASSERT_EQ(shown.history.size(), 1u);
  EXPECT_EQ(shown.history[0], lineText("title"));
  EXPECT_TRUE(showsModel(shown, screen, 24));
  // The status goes, row 24 stays: rows 1 to 24 again, the title back on top.
  screen.moveCursor(25, 1);
  screen.putText("      ");
  screen.moveCursor(10, 1);
  const std::string back = draw();
  EXPECT_NE(back.find("\x1bM"), std::string::npos) << "one row down by the terminal's scroll";
  EXPECT_EQ(shown.rowText(1), lineText("title"));
  EXPECT_TRUE(showsModel(shown, screen, 24));
}

// Every row that leaves the top of the model reaches the terminal's
// scrollback once, in order, whatever the terminal's height.
TEST_F(RendererTest, ListingsFlowIntoTheScrollbackRowByRow) {
  struct Case {
    std::string name;
    int terminalRows;
    bool statusLine;
  };
  const Case cases[] = {
      {"80x25", 25, false},
      {"80x24", 24, false},
      {"80x24 under a status line", 24, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The platform's part: a frame before a scroll that would lose a row.
    struct Drawer : ScreenEvents {
      Renderer renderer;
      MiniTerminal terminal;
      TextScreen* model = nullptr;
      explicit Drawer(int rows) : terminal(80, rows) { renderer.setTerminalRows(rows); }
      void draw() {
        std::string out;
        renderer.drawFrame(*model, out);
        terminal.feed(out);
      }
      void bell() override {}
      void beforeScroll() override {
        if (renderer.scrollWouldLoseUndrawnRow(*model)) draw();
      }
    } drawer(c.terminalRows);
    TextScreen model;
    drawer.model = &model;
    model.setEvents(&drawer);
    model.clearScreen();
    if (c.statusLine) {
      model.moveCursor(25, 1);
      model.putText("status");
      model.moveCursor(1, 1);
    }
    drawer.draw();
    std::vector<std::u32string> printed;
    for (int line = 1; line <= 100; ++line) {
      const std::string text = "line " + std::to_string(line);
      printed.push_back(lineText(text));
      model.putText(text);
      if (line % 7 == 0) drawer.draw();  // a wait now and then
      model.lineEnd();
    }
    drawer.draw();
    std::vector<std::u32string> seen = drawer.terminal.history;
    for (int row = 1; row <= TextScreen::kWindowBottom - (c.statusLine ? 1 : 0); ++row) {
      seen.push_back(drawer.terminal.rowText(row));
    }
    while (!seen.empty() && seen.back() == lineText("")) seen.pop_back();
    ASSERT_EQ(seen.size(), printed.size());
    for (std::size_t i = 0; i < printed.size(); ++i) {
      EXPECT_EQ(seen[i], printed[i]) << "line " << i + 1;
    }
    EXPECT_TRUE(showsModel(drawer.terminal, model, c.terminalRows));
  }
}

// Whatever the model goes through, after each frame the terminal shows it,
// on 25 rows or on the 24 the view chooses, with colours or without; a shown
// cursor stands on the print position.
TEST_F(RendererTest, RandomSequencesOfScreenOperationsStayInStep) {
  struct Case {
    int terminalRows;
    bool colours;
  };
  for (const Case& c : {Case{25, true}, Case{24, true}, Case{24, false}}) {
    SCOPED_TRACE(::testing::Message() << c.terminalRows << " rows, colours " << c.colours);
    std::mt19937 random(20240611);
    TextScreen model;
    Renderer drawn(DisplayTraits{CursorControl::decscusr, c.colours, CharacterSet::utf8()});
    drawn.setTerminalRows(c.terminalRows);
    MiniTerminal shown(80, c.terminalRows);
    model.clearScreen();
    for (int step = 0; step < 3000; ++step) {
      SCOPED_TRACE(step);
      switch (random() % 11) {
        case 0:
          model.setForeground(static_cast<std::int16_t>(random() % 32));
          break;
        case 1:
          try {
            model.moveCursor(static_cast<std::int16_t>(1 + random() % 25),
                             static_cast<std::int16_t>(1 + random() % 80));
          } catch (const RunEnded&) {
            // Row 25 while the key line is shown: rejected, nothing changes.
          }
          break;
        case 2:
          model.lineEnd();
          break;
        case 3:
          if (random() % 20 == 0) model.clearScreen();
          break;
        case 4:
          model.putChar(static_cast<std::uint8_t>(random() % 256));
          break;
        case 5:
          if (random() % 10 == 0) model.toggleKeyLine();
          break;
        case 6:
          if (random() % 2 == 0) {
            model.showCursor(random() % 2 == 0 ? CursorShape::underline : CursorShape::lowerHalf);
          } else {
            model.hideCursor();
          }
          break;
        default: {
          std::string text(random() % 30, ' ');
          for (char& byte : text)
            byte = static_cast<char>(random() % 3 == 0 ? ' ' : 32 + random() % 224);
          model.putText(text);
          break;
        }
      }
      if (random() % 3 == 0) {
        std::string out;
        drawn.drawFrame(model, out);
        shown.feed(out);
        ASSERT_TRUE(showsModel(shown, model, c.terminalRows, c.colours));
        const bool visible = model.cursorShape() != CursorShape::hidden;
        ASSERT_EQ(shown.cursorVisible(), visible);
        if (visible) {
          ASSERT_EQ(shown.row(), ScreenView::of(model, c.terminalRows).terminalRowOf(model.row()));
          ASSERT_EQ(shown.column(), std::min(model.column(), 80));
        }
      }
    }
  }
}

}  // namespace
}  // namespace tunlin
