#include "console/screen/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "faults/run_end.h"
#include "support/console_fixture.h"

namespace tunlin {
namespace {

class CountingEvents : public ScreenEvents {
 public:
  void bell() override { ++bells; }
  void beforeScroll() override { ++scrolls; }
  int bells = 0;
  int scrolls = 0;
};

class TextScreenTest : public ::testing::Test {
 protected:
  TextScreenTest() { screen.setEvents(&events); }
  void fillRows() {
    for (int row = 1; row <= 25; ++row) {
      screen.setPosition(row, 1);
      screen.putText("row" + std::to_string(row));
    }
  }
  CountingEvents events;
  TextScreen screen;
};

using testing::faultOf;

TEST_F(TextScreenTest, EightyGlyphsLeaveThePositionPastTheLastColumnOfTheSameRow) {
  screen.putText(std::string(80, 'x'));
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 81);
  screen.putChar('y');
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.column(), 2);
  EXPECT_EQ(screen.cell(2, 1).glyph, 'y');
}

TEST_F(TextScreenTest, LineEndPastTheLastColumnMovesDownOnce) {
  screen.putText(std::string(80, 'x'));
  screen.putChar(13);
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.column(), 1);
}

TEST_F(TextScreenTest, LineEndOnRow24ScrollsTheWindowAndKeepsRow25) {
  fillRows();
  screen.setForeground(14);
  screen.setPosition(24, 5);
  screen.putChar(13);
  EXPECT_EQ(events.scrolls, 1);
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.trimmedRowText(1), "row2");
  EXPECT_EQ(screen.trimmedRowText(23), "row24");
  EXPECT_EQ(screen.trimmedRowText(24), "");
  EXPECT_EQ(screen.cell(24, 1).attribute, 14) << "the new row is blank in the current colours";
  EXPECT_EQ(screen.trimmedRowText(25), "row25");
}

TEST_F(TextScreenTest, LineEndOnRow25ScrollsAndGoesToRow24) {
  fillRows();
  screen.setPosition(25, 80);
  screen.putChar('!');  // into column 80 of row 25
  screen.putChar('?');  // wraps: the line end from row 25 scrolls
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 2);
  EXPECT_EQ(screen.cell(24, 1).glyph, '?');
  EXPECT_EQ(screen.trimmedRowText(25).substr(0, 5), "row25");
  EXPECT_EQ(screen.cell(25, 80).glyph, '!');
}

TEST_F(TextScreenTest, TabStopsEveryEightColumns) {
  struct Case {
    int startColumn;
    int endRow;
    int endColumn;
  };
  for (const Case& c :
       {Case{1, 1, 9}, Case{9, 1, 17}, Case{5, 1, 9}, Case{80, 1, 81}, Case{81, 2, 9}}) {
    SCOPED_TRACE(c.startColumn);
    TextScreen fresh;
    fresh.setPosition(1, c.startColumn);
    fresh.putChar(9);
    EXPECT_EQ(fresh.row(), c.endRow);
    EXPECT_EQ(fresh.column(), c.endColumn);
  }
}

TEST_F(TextScreenTest, ControlBytesMoveOrShowAsSymbols) {
  struct Case {
    std::uint8_t byte;
    int row, column;        // start
    int endRow, endColumn;  // after
    bool writesGlyph;
  };
  const Case cases[] = {
      {8, 3, 5, 3, 6, true},   // no backspace: a symbol
      {26, 3, 5, 3, 6, true},  // no end-of-text mark
      {127, 3, 5, 3, 6, true},     {27, 3, 5, 3, 6, true},    {11, 3, 5, 1, 1, false},  // home
      {28, 3, 5, 3, 6, false},                                                          // right
      {28, 3, 80, 4, 1, false},                              // right past the last column: next row
      {28, 24, 80, 24, 80, false}, {29, 3, 5, 3, 4, false},  // left
      {29, 3, 1, 2, 80, false},                              // left from column 1: the row above
      {29, 1, 1, 1, 1, false},     {30, 3, 5, 2, 5, false},  // up
      {30, 1, 5, 1, 5, false},     {30, 25, 5, 25, 5, false},  // row 25 lies outside the window
      {31, 3, 5, 4, 5, false},                                 // down
      {31, 24, 5, 24, 5, false},   {10, 3, 5, 4, 1, false},    // line feed acts as a line end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "byte " << int(c.byte) << " at " << c.row << "," << c.column);
    TextScreen fresh;
    fresh.setPosition(c.row, c.column);
    fresh.putChar(c.byte);
    EXPECT_EQ(fresh.row(), c.endRow);
    EXPECT_EQ(fresh.column(), c.endColumn);
    EXPECT_EQ(fresh.cell(c.row, c.column).glyph == c.byte, c.writesGlyph);
  }
}

TEST_F(TextScreenTest, BellSoundsWithoutMoving) {
  screen.setPosition(2, 7);
  screen.putChar(7);
  EXPECT_EQ(events.bells, 1);
  EXPECT_EQ(screen.column(), 7);
  EXPECT_EQ(screen.cell(2, 7).glyph, ' ');
}

TEST_F(TextScreenTest, EchoModeShowsControlBytesButStillEndsLinesAt13) {
  screen.setEchoMode(true);
  screen.putText(std::string("\x07\x0A\x0C\x1B", 4));
  EXPECT_EQ(events.bells, 0);
  EXPECT_EQ(screen.rowText(1).substr(0, 4), std::string("\x07\x0A\x0C\x1B", 4));
  screen.putChar(13);
  EXPECT_EQ(screen.row(), 2);
}

TEST_F(TextScreenTest, FormFeedClearsEverythingIncludingRow25) {
  fillRows();
  screen.putChar(12);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.trimmedRowText(row), "") << row;
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
}

TEST_F(TextScreenTest, ClearTakesTheCurrentAttributeWithABlackBackground) {
  screen.setForeground(14);
  screen.clearScreen();
  EXPECT_EQ(screen.cell(1, 1).attribute, 14);
  EXPECT_EQ(screen.cell(25, 80).attribute, 14);
}

TEST_F(TextScreenTest, ForegroundsAbove15Blink) {
  screen.setForeground(31);
  EXPECT_EQ(screen.attribute(), 0x8F);
  screen.setForeground(12);
  EXPECT_EQ(screen.attribute(), 12);
}

TEST_F(TextScreenTest, RejectedCallsAreFault5AndChangeNothing) {
  screen.setPosition(3, 81);
  screen.setForeground(12);
  const std::function<void()> rejected[] = {
      [&] { screen.setForeground(32); },   [&] { screen.setForeground(-1); },
      [&] { screen.moveCursor(26, 1); },   [&] { screen.moveCursor(0, 1); },
      [&] { screen.moveCursor(1, 0); },    [&] { screen.moveCursor(1, 81); },
      [&] { screen.selectTextScreen(1); },
  };
  for (const auto& call : rejected) {
    EXPECT_EQ(faultOf(call), 5);
    EXPECT_EQ(screen.row(), 3);
    EXPECT_EQ(screen.column(), 81);
    EXPECT_EQ(screen.attribute(), 12);
  }
  screen.setScreenSize(80, 25);
  screen.selectTextScreen(0);
  EXPECT_EQ(screen.column(), 81) << "the set-up calls keep a position past the last column";
  screen.moveCursor(25, 1);
  EXPECT_EQ(screen.row(), 25);
}

TEST_F(TextScreenTest, KeyLineShowsTheKeyNumbersAndBlocksRow25) {
  screen.setPosition(5, 7);
  screen.toggleKeyLine();
  const std::string keyLine = screen.rowText(25);
  EXPECT_EQ(keyLine[0], '1');
  EXPECT_EQ(keyLine[8], '2');
  EXPECT_EQ(keyLine[64], '9');
  EXPECT_EQ(keyLine.substr(72, 2), "10");
  EXPECT_EQ(screen.trimmedRowText(25),
            "1       2       3       4       5       6       7       8       9       10");
  EXPECT_EQ(screen.row(), 5);
  EXPECT_EQ(screen.column(), 7);
  EXPECT_EQ(faultOf([&] { screen.moveCursor(25, 1); }), 5);
  screen.clearScreen();
  EXPECT_EQ(screen.rowText(25), keyLine) << "a clear redraws the key line";
  screen.toggleKeyLine();
  EXPECT_EQ(screen.trimmedRowText(25), "");
}

}  // namespace
}  // namespace tunlin
