#include "numbers/print_items.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "numbers/output_channel.h"
#include "numbers/value_text.h"
#include "support/text_helpers.h"

namespace tunlin {
namespace {

using testing::blanks;

// An 80-column line as on the screen: after a character in the last column
// the column reads 80 until the next character wraps to the next row. A line
// end given by the print items is recorded as "\n"; a wrap is not recorded.
class ScreenLikeChannel : public OutputChannel {
 public:
  int currentColumn() const override { return column_; }
  int lineWidth() const override { return 80; }
  void writeText(std::string_view text) override {
    for (const char glyph : text) {
      if (column_ == 80) column_ = 0;
      written += glyph;
      ++column_;
    }
  }
  void writeLineEnd() override {
    written += '\n';
    ++lineEnds;
    column_ = 0;
  }

  std::string written;
  int lineEnds = 0;

 private:
  int column_ = 0;
};

// A file: no line width, the column an 8-bit count of the printable bytes
// since the last carriage return, the line end the bytes 13 and 10.
class FileLikeChannel : public OutputChannel {
 public:
  int currentColumn() const override { return column_; }
  int lineWidth() const override { return kUnlimitedWidth; }
  void writeText(std::string_view text) override {
    for (const char byte : text) {
      written += byte;
      if (byte == '\r') {
        column_ = 0;
      } else if (static_cast<unsigned char>(byte) >= 32) {
        column_ = static_cast<std::uint8_t>(column_ + 1);
      }
    }
  }
  void writeLineEnd() override { writeText("\r\n"); }

  std::string written;

 private:
  std::uint8_t column_ = 0;
};

std::string numberText(std::int16_t value) {
  return numberItemText(formatInteger16(value));
}

// Brings the channel to a column without a line end.
void moveToColumn(OutputChannel& channel, int column) {
  printItem(channel, std::string(static_cast<std::size_t>(column), 'x'), ItemSeparator::none);
}

TEST(PrintItemsTest, ANumberStandsBetweenItsSignPositionAndATrailingBlank) {
  EXPECT_EQ(numberText(545), " 545 ");
  EXPECT_EQ(numberText(-7), "-7 ");
}

TEST(PrintItemsTest, FitRuleOnTheScreen) {
  struct Case {
    int startColumn;
    std::string item;
    bool lineEndFirst;
    int endColumn;
  };
  const Case cases[] = {
      {73, numberText(12345), false, 80},     // 7 characters end exactly at the last column
      {74, numberText(12345), true, 7},       // one too many: starts the next row
      {80, "x", true, 1},                     // after a full line any non-empty item
      {80, numberText(0), true, 3},           // numbers alike
      {80, "", false, 80},                    // an empty text always fits
      {0, std::string(81, 'y'), false, 1},    // from column 0 it is written and wraps
      {5, std::string(256, 'y'), true, 16},   // 256 characters never fit
      {0, std::string(256, 'y'), false, 16},  // ... but column 0 inserts no line end
  };
  for (const Case& row : cases) {
    SCOPED_TRACE("from column " + std::to_string(row.startColumn) + ", " +
                 std::to_string(row.item.size()) + " characters");
    ScreenLikeChannel screen;
    moveToColumn(screen, row.startColumn);
    printItem(screen, row.item, ItemSeparator::none);
    EXPECT_EQ(screen.lineEnds, row.lineEndFirst ? 1 : 0);
    EXPECT_EQ(screen.currentColumn(), row.endColumn);
    const std::string prefix(static_cast<std::size_t>(row.startColumn), 'x');
    EXPECT_EQ(screen.written, prefix + (row.lineEndFirst ? "\n" : "") + row.item);
  }
}

TEST(PrintItemsTest, FitsOnLineRejectsLengthsBeyondAnyLine) {
  ScreenLikeChannel screen;
  EXPECT_TRUE(fitsOnLine(screen, 80));
  EXPECT_FALSE(fitsOnLine(screen, 81));
  EXPECT_FALSE(fitsOnLine(screen, std::numeric_limits<std::size_t>::max()));
  FileLikeChannel file;
  EXPECT_TRUE(fitsOnLine(file, 1000)) << "a file has no line width";
}

TEST(PrintItemsTest, AfterAFullLineAnEmptyTextWithLineEndOnlyEndsTheLine) {
  ScreenLikeChannel screen;
  for (int column = 0; column < 80; ++column) printItem(screen, "-", ItemSeparator::none);
  ASSERT_EQ(screen.currentColumn(), 80);
  printItem(screen, "", ItemSeparator::lineEnd);
  EXPECT_EQ(screen.written, std::string(80, '-') + "\n");
}

TEST(PrintItemsTest, ZoneSeparatorOnTheScreen) {
  struct Case {
    int column;
    int blankCount;  // -1: a line end instead
  };
  // clang-format off
  const Case cases[] = {
      {0,  14},  // a whole zone from the line start
      {14, 14},  // exactly at a zone start: a whole zone on
      {19,  9},
      {41,  1},
      {42, 14},
      {55,  1},  // the last zone, at 56, still begins on this line
      {56, -1},  // 28 more columns do not fit
      {60, -1},
      {69, -1},
      {70, -1},
      {79, -1},
      {80, -1},
  };
  // clang-format on
  for (const Case& row : cases) {
    SCOPED_TRACE("zone from column " + std::to_string(row.column));
    ScreenLikeChannel screen;
    moveToColumn(screen, row.column);
    printItem(screen, "", ItemSeparator::zone);
    const std::string prefix(static_cast<std::size_t>(row.column), 'x');
    if (row.blankCount < 0) {
      EXPECT_EQ(screen.written, prefix + "\n");
      EXPECT_EQ(screen.currentColumn(), 0);
    } else {
      EXPECT_EQ(screen.written, prefix + blanks(row.blankCount));
      EXPECT_EQ(screen.currentColumn() % kZoneWidth, 0);
    }
  }
}

TEST(PrintItemsTest, ZoneSeparatorOnAFileNeverEndsTheLine) {
  FileLikeChannel file;
  moveToColumn(file, 70);
  printItem(file, "", ItemSeparator::zone);
  EXPECT_EQ(file.written, std::string(70, 'x') + blanks(14));
  EXPECT_EQ(file.currentColumn(), 84);

  printItem(file, std::string(200, 'y'), ItemSeparator::zone);
  EXPECT_EQ(file.written.find('\n'), std::string::npos) << "no line end inserted, however long";
}

TEST(PrintItemsTest, TableRowOnTheScreen) {
  ScreenLikeChannel screen;
  printItem(screen, "Frequency=", ItemSeparator::none);
  printItem(screen, numberItemText(formatSingle(6083.0f)), ItemSeparator::none);
  printItem(screen, "kHz", ItemSeparator::zone);
  printItem(screen, "Steps=", ItemSeparator::none);
  printItem(screen, numberItemText(formatSingle(0.0f)), ItemSeparator::lineEnd);
  EXPECT_EQ(screen.written, "Frequency= 6083 kHz" + blanks(9) + "Steps= 0 \n");
}

TEST(PrintItemsTest, PiLineOnTheScreen) {
  ScreenLikeChannel screen;
  printItem(screen, "pi=", ItemSeparator::none);
  printItem(screen, numberItemText(formatDouble(3.141592653589793)), ItemSeparator::lineEnd);
  EXPECT_EQ(screen.written, "pi= 3.141592653589793 \n");
}

TEST(PrintItemsTest, CurveFileLines) {
  FileLikeChannel file;
  printItem(file, numberText(0), ItemSeparator::zone);
  printItem(file, numberText(545), ItemSeparator::lineEnd);
  printItem(file, numberItemText(formatSingle(3304.0f)), ItemSeparator::zone);
  printItem(file, numberItemText(formatSingle(0.0f)), ItemSeparator::lineEnd);
  EXPECT_EQ(file.written, " 0" + blanks(13) + "545 \r\n" +       // the step range
                              " 3304" + blanks(10) + "0 \r\n");  // a table row
}

}  // namespace
}  // namespace tunlin
