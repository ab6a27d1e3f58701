#include "console/terminal/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/terminal/cp437.h"
#include "faults/run_end.h"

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
      if (byte == 0x1b) {
        i = escape(bytes, i);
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

 private:
  Cell& cell(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }

  Cell blank() const { return Cell{U' ', 37, pen_.background, false}; }

  void lineFeed() {
    pendingWrap_ = false;
    if (row_ == bottom_) {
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
          row_ = number(0, 1);
          column_ = number(1, 1);
          break;
        case 'C':
          column_ = std::min(columns_, column_ + number(0, 1));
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
          bottom_ = number(1, rows_);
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

// Whether the terminal shows what the model holds, cell by cell.
::testing::AssertionResult showsModel(const MiniTerminal& terminal, const TextScreen& screen) {
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const ScreenCell& want = screen.cell(row, column);
      const MiniTerminal::Cell& got = terminal.at(row, column);
      const bool blank = want.glyph == ' ' || want.glyph == 0;
      const char32_t character = blank ? U' ' : cp437::toUnicode(want.glyph);
      const int background = 40 + kSgrOfColour[(want.attribute >> 4) & 7] - 30;
      bool same = got.character == character && got.background == background;
      if (!blank) {
        same = same && got.foreground == kSgrOfColour[want.attribute & 0x0F] &&
               got.blink == ((want.attribute & 0x80) != 0);
      }
      if (!same) {
        return ::testing::AssertionFailure()
               << "cell " << row << "," << column << ": glyph " << int{want.glyph} << " attribute "
               << int{want.attribute} << " shows U+" << std::hex
               << static_cast<std::uint32_t>(got.character) << std::dec << " fg " << got.foreground
               << " bg " << got.background << " blink " << got.blink;
      }
    }
  }
  return ::testing::AssertionSuccess();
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
  EXPECT_EQ(out, "\x1b[?2026h\x1b[3;7HW\x1b[?2026l");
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

TEST_F(RendererTest, NextRowStartsWithALineEndExceptBelowTheWindow) {
  startRun();
  printLine("first");
  printLine("second");
  screen.moveCursor(24, 1);
  screen.putText("bottom");
  screen.moveCursor(25, 1);
  screen.putText("status");
  const std::string out = frame();
  EXPECT_NE(out.find("first\r\nsecond"), std::string::npos) << out;
  // A line feed on row 24 would scroll the window: row 25 is placed.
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
    EXPECT_EQ(out, "\x1b[?2026h" + expected + "\x1b[?2026l");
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
  EXPECT_NE(out.find("\x1b[1;24r"), std::string::npos) << "the region leaves row 25 alone";
  EXPECT_NE(out.find("\x1b[24H\n\n\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("line 10"), std::string::npos) << "rows that moved are not sent again";
  EXPECT_EQ(out.find("status"), std::string::npos);
  EXPECT_TRUE(showsModel(terminal, screen));

  printLine("line 27");
  const std::string next = frame();
  EXPECT_EQ(next.find("\x1b[1;24r"), std::string::npos) << "the region is set once";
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
    Renderer fresh(c.control);
    std::string first;
    model.clearScreen();
    fresh.drawFrame(model, first);
    model.moveCursor(5, 12);
    model.showCursor(c.shape);
    std::string shown;
    fresh.drawFrame(model, shown);
    EXPECT_EQ(shown, "\x1b[?2026h" + c.shapeBytes + "\x1b[5;12H\x1b[?25h\x1b[?2026l");
    // Typing moves it; the shape is not sent again, and the cursor is
    // hidden while the cell is drawn.
    model.putText("x");
    std::string typed;
    fresh.drawFrame(model, typed);
    EXPECT_EQ(typed, "\x1b[?2026h\x1b[?25lx\x1b[?25h\x1b[?2026l");
    model.hideCursor();
    std::string hidden;
    fresh.drawFrame(model, hidden);
    EXPECT_EQ(hidden, "\x1b[?2026h\x1b[?25l\x1b[?2026l");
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
    EXPECT_EQ(out.find("needs 80x25") != std::string::npos, c.secondLine && c.columns >= 11);
  }
  // Large enough again: the model is drawn from scratch.
  std::string out;
  renderer.drawFrame(screen, out);
  EXPECT_NE(out.find("\x1b[H\x1b[2J"), std::string::npos);
}

TEST_F(RendererTest, FarewellPutsThePromptOnAFreshRowBelowTheOutput) {
  struct Case {
    std::string name;
    std::function<void(TextScreen&)> draw;
    int terminalRows;
    std::string placement;
  };
  const Case cases[] = {
      {"listing ended with a line end",
       [](TextScreen& s) {
         for (int i = 0; i < 5; ++i) {
           s.putText("row");
           s.lineEnd();
         }
       },
       25, "\x1b[6H"},
      {"position in the middle of a row", [](TextScreen& s) { s.putText("half a line"); }, 25,
       "\x1b[2H"},
      {"status line on row 25 of a 25-row terminal",
       [](TextScreen& s) {
         s.moveCursor(25, 1);
         s.putText("status");
         s.moveCursor(1, 1);
       },
       25, "\x1b[25H\n"},
      {"status line on row 25 of a taller terminal",
       [](TextScreen& s) {
         s.moveCursor(25, 1);
         s.putText("status");
         s.moveCursor(1, 1);
       },
       40, "\x1b[26H"},
      {"blank screen", [](TextScreen&) {}, 25, "\x1b[H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen model;
    Renderer fresh;
    model.clearScreen();
    c.draw(model);
    std::string out;
    fresh.drawFrame(model, out);
    std::string farewell;
    fresh.appendFarewell(c.terminalRows, farewell);
    EXPECT_EQ(farewell, c.placement);
  }
}

// Whatever the model goes through, after each frame the terminal shows it.
TEST_F(RendererTest, RandomSequencesOfScreenOperationsStayInStep) {
  std::mt19937 random(20240611);
  startRun();
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    switch (random() % 10) {
      case 0:
        screen.setForeground(static_cast<std::int16_t>(random() % 32));
        break;
      case 1:
        try {
          screen.moveCursor(static_cast<std::int16_t>(1 + random() % 25),
                            static_cast<std::int16_t>(1 + random() % 80));
        } catch (const RunEnded&) {
          // Row 25 while the key line is shown: rejected, nothing changes.
        }
        break;
      case 2:
        screen.lineEnd();
        break;
      case 3:
        if (random() % 20 == 0) screen.clearScreen();
        break;
      case 4:
        screen.putChar(static_cast<std::uint8_t>(random() % 256));
        break;
      case 5:
        if (random() % 10 == 0) screen.toggleKeyLine();
        break;
      default: {
        std::string text(random() % 30, ' ');
        for (char& byte : text)
          byte = static_cast<char>(random() % 3 == 0 ? ' ' : 32 + random() % 224);
        screen.putText(text);
        break;
      }
    }
    if (random() % 3 == 0) {
      frame();
      ASSERT_TRUE(showsModel(terminal, screen));
    }
  }
}

}  // namespace
}  // namespace tunlin
