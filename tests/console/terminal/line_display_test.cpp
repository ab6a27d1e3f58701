#include "console/terminal/line_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tunlin {
namespace {

// A terminal without cursor control, one row a line: it writes a character
// at the cursor and moves on; BS moves back, CR to the start, LF to a new
// row. Anything else fails the test.
class PlainTerminal {
 public:
  void feed(const std::string& bytes) {
    for (const char byte : bytes) {
      switch (byte) {
        case '\b':
          column_ = column_ > 0 ? column_ - 1 : 0;
          break;
        case '\r':
          column_ = 0;
          break;
        case '\n':
          rows_.emplace_back();
          column_ = 0;
          break;
        case '\a':
          ++bells;
          break;
        default: {
          const auto code = static_cast<unsigned char>(byte);
          ASSERT_TRUE(code >= 0x20 && code != 0x7F) << "byte " << int{code};
          std::string& row = rows_.back();
          if (row.size() <= column_) row.resize(column_ + 1, ' ');
          row[column_++] = byte;
        }
      }
    }
  }
  // The last row without its trailing blanks.
  std::string row() const { return trimmed(rows_.back()); }
  static std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::size_t column() const { return column_; }
  int bells = 0;

 private:
  std::vector<std::string> rows_{1};
  std::size_t column_ = 0;
};

class LineDisplayTest : public ::testing::Test {
 protected:
  std::string text(const std::string& bytes) {
    std::string out;
    display.appendText(bytes, out);
    terminal.feed(out);
    return out;
  }
  std::string typed(const std::string& line, std::size_t cursor) {
    std::string out;
    display.appendTypedLine(line, cursor, out);
    terminal.feed(out);
    return out;
  }

  LineDisplay display{CharacterSet::named("ANSI_X3.4-1968")};
  PlainTerminal terminal;
};

TEST_F(LineDisplayTest, EditsOfAnEntryCostWhatTheyChange) {
  const std::string prompt = "Freq Low Was: 3304 KHz? ";
  text(prompt);
  struct Step {
    const char* name;
    std::string line;
    std::size_t cursor;
    std::string bytes;
  };
  const Step steps[] = {
      {"the entry starts", "", 0, ""},
      {"a digit at the end", "3", 1, "3"},
      {"another", "35", 2, "5"},
      {"backspace at the end", "3", 1, "\b \b"},
      {"home", "3", 0, "\b"},
      {"insert at the start", "13", 1, "13\b"},
      {"escape erases the line", "", 0, "\b  \b\b"},
      {"typed ahead", "3500", 4, "3500"},
      {"right over the text and back", "3500", 2, "\b\b"},
      {"overwrite in the middle", "3510", 3, "1"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(typed(step.line, step.cursor), step.bytes);
    EXPECT_EQ(terminal.row(), PlainTerminal::trimmed(prompt + step.line));
    EXPECT_EQ(terminal.column(), prompt.size() + step.cursor);
  }
  // Enter: the line comes as screen text, shown already; the cursor goes to
  // its end.
  EXPECT_EQ(text("3510\r\n"), "0\r\n");
}

TEST_F(LineDisplayTest, ALongWayBackIsACarriageReturnAndTheRowAnew) {
  text("? ");
  typed("1234567890", 10);
  EXPECT_EQ(typed("1234567890", 1), "\r? 1");
}

TEST_F(LineDisplayTest, TextOtherThanTheLineTakesTheEchoBack) {
  text("? ");
  typed("12", 2);
  // The break writes the line, then its text.
  EXPECT_EQ(text("12*Unterbrochen*"), "*Unterbrochen*");
  EXPECT_EQ(terminal.row(), "? 12*Unterbrochen*");
  // A line the screen text does not repeat is blanked from where it differs.
  text("\r\n? ");
  typed("123", 1);
  EXPECT_EQ(text("1X"), "  \b\bX");
  EXPECT_EQ(terminal.row(), "? 1X");
}

TEST_F(LineDisplayTest, ScreenTextAsTheTerminalCanShowIt) {
  struct Case {
    const char* name;
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"glyphs as their stand-ins",
       "\xC4\xC4 dr\x81"
       "cken",
       "-- drucken"},
      {"the control bytes of the help text are glyphs",
       "a\x08"
       "b\x1b"
       "c",
       "a?b<c"},
      {"a tab to the next stop of eight", "ab\tc", "ab      c"},
      {"the bell rings", "\a", "\a"},
      {"home, form feed and the cursor bytes have no effect here",
       "a\x0b\x0c\x1c\x1d\x1e\x1f"
       "b",
       "ab"},
      {"line ends pass", "a\r\nb", "a\r\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineDisplay fresh(CharacterSet::named("ANSI_X3.4-1968"));
    std::string out;
    fresh.appendText(c.text, out);
    EXPECT_EQ(out, c.bytes);
  }
  LineDisplay utf8(CharacterSet::utf8());
  std::string out;
  utf8.appendText("\xC4\x81", out);
  EXPECT_EQ(out, "\u2500\u00FC") << "a UTF-8 locale shows the glyphs";
}

// The help viewer's keys before each of its waits: a line of its own, once
// where nothing came since it was shown, and the next page on a new line.
TEST_F(LineDisplayTest, TheStatusLineStandsOnALineOfItsOwnAtEachWait) {
  struct Step {
    bool status;  // the status line, else the text
    std::string text;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string bytes;
  };
  const std::string keys = "Push a button for further, Z for exit or Q for quit.";
  // clang-format off
  const Case cases[] = {
    {"a page ended by its CR, the next by its LF",
     {{false, keys + "\r\nline 23"}, {true, keys}, {false, "\r\nline 24"}},
     keys + "\r\nline 23\r\n" + keys + "\r\nline 24"},
    {"a page ended by its rows: the next starts on a new line",
     {{false, "xxxx"}, {true, keys}, {false, "yy"}, {true, keys}},
     "xxxx\r\n" + keys + "\r\nyy\r\n" + keys},
    {"the waits at the end of the text, with nothing between them",
     {{false, "end"}, {true, keys}, {true, keys}, {true, keys}},
     "end\r\n" + keys},
    {"an empty text: the status line is the last line already",
     {{false, keys + "\r\n"}, {true, keys}},
     keys + "\r\n"},
    {"only the line end of the page's last line after it",
     {{false, "line 23"}, {true, keys}, {false, "\r\n"}, {true, keys}},
     "line 23\r\n" + keys + "\r\n"},
    {"an empty line is no status line",
     {{false, keys + "\r\n\r\n"}, {true, keys}},
     keys + "\r\n\r\n" + keys},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineDisplay fresh(CharacterSet::named("ANSI_X3.4-1968"));
    std::string out;
    for (const Step& step : c.steps) {
      if (step.status) {
        fresh.appendStatusLine(step.text, out);
      } else {
        fresh.appendText(step.text, out);
      }
    }
    EXPECT_EQ(out, c.bytes);
  }
}

// Whatever the editor does to its line, the terminal row shows the prompt
// and the line, with the cursor on the editor's.
TEST_F(LineDisplayTest, RandomEditsKeepTheRowInStep) {
  std::mt19937 random(1999);
  const std::string prompt = "Steps min Was: 0? ";
  text(prompt);
  std::string line;
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE(step);
    const std::size_t at = line.empty() ? 0 : random() % (line.size() + 1);
    switch (random() % 4) {
      case 0:
        line.insert(at, 1, static_cast<char>('0' + random() % 10));
        break;
      case 1:
        if (!line.empty()) line.erase(std::min(at, line.size() - 1), 1);
        break;
      case 2:
        if (random() % 8 == 0) line.clear();
        break;
      default:
        line += static_cast<char>('a' + random() % 26);
        break;
    }
    const std::size_t cursor = random() % (line.size() + 1);
    typed(line, cursor);
    ASSERT_EQ(terminal.row(), PlainTerminal::trimmed(prompt + line));
    ASSERT_EQ(terminal.column(), prompt.size() + cursor);
  }
}

}  // namespace
}  // namespace tunlin
