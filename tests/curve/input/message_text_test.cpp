#include "curve/input/message_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tunlin::curve {
namespace {

TEST(MessageText, WritesANumberInAtMostSevenSignificantDigits) {
  struct Case {
    double value;
    const char* text;
  };
  const std::vector<Case> cases = {
      // fixed form, without trailing zeros
      {7074.5, "7074.5"},
      {7100, "7100"},
      {145000, "145000"},
      {-5000, "-5000"},
      {0.136, "0.136"},
      {0, "0"},
      {-0.0, "0"},
      // rounding to seven digits, carrying into the next place
      {7074.123456, "7074.123"},
      {7074.1235, "7074.123"},  // its double lies just below the half
      {7074.9999999, "7075"},
      {9999999.5, "1e+07"},         // its rounding has eight digits
      {123456789, "1.234568e+08"},  // no digit beyond the seventh
      {0.1 + 0.2, "0.3"},
      // the edges of the fixed form: 0.001 to below 10^7
      {0.001, "0.001"},
      {0.00099999999, "0.001"},  // rounds up into the fixed form
      {0.0009999, "9.999e-04"},
      {9999999, "9999999"},
      {10000000, "1e+07"},
      {999999999, "1e+09"},  // its rounding is 10^9
      {7.1e8, "7.1e+08"},
      {7.1e11, "7.1e+11"},
      // exponent form, whole
      {1e308, "1e+308"},
      {1.7976931348623157e308, "1.797693e+308"},
      {-2.5e-7, "-2.5e-07"},
      {5e-324, "4.940656e-324"},  // the least subnormal
      {INFINITY, "inf"},
      {-INFINITY, "-inf"},
      {NAN, "nan"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(numberText(row.value), row.text);
  }
  EXPECT_EQ(quantityText(7.1e11, "kHz"), "7.1e+11 kHz");
  EXPECT_EQ(quantityText(1e308, "Hz"), "1e+308 Hz");
}

TEST(MessageText, WrapsAtBlanksOutsideQuotedTextWithinTheWidth) {
  struct Case {
    std::string text;
    std::size_t startColumn;
    std::size_t indent;
    std::size_t width;
    std::string wrapped;
  };
  const std::vector<Case> cases = {
      {"one two three", 0, 0, 13, "one two three\n"},  // exactly the width
      {"one two three", 0, 0, 12, "one two\nthree\n"},
      {"one two three", 4, 4, 12, "one two\n    three\n"},  // the first line goes on from 4
      {"one two three", 0, 2, 9, "one two\n  three\n"},
      {"  one two  ", 0, 0, 80, "one two\n"},
      {"unbreakable-word x", 2, 2, 8, "unbreakable-word\n  x\n"},
      // A quoted file text keeps its blanks and is not broken.
      {"a.txt:3: not a row: ' 3304  0 1' here", 0, 2, 24,
       "a.txt:3: not a row:\n  ' 3304  0 1' here\n"},
      {"x: 'it's' y", 0, 0, 9, "x: 'it's'\ny\n"},
      {"", 0, 0, 80, "\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text + " in " + std::to_string(row.width));
    EXPECT_EQ(wrappedText(row.text, row.startColumn, row.indent, row.width), row.wrapped);
  }
}

TEST(MessageText, KeepsEachLineWithinTheLineWidth) {
  const std::string table = "   line      step\n     14      3640\n";
  EXPECT_EQ(withinLineWidth(table), table) << "lines that fit stay as they are";
  const std::string word = "word ";
  std::string wide = "  ";
  while (wide.size() <= kLineWidth) wide += word;
  const std::string fitted = withinLineWidth(wide + "\nnext\n");
  std::size_t start = 0;
  std::vector<std::string> lines;
  while (start < fitted.size()) {
    const std::size_t end = fitted.find('\n', start);
    lines.push_back(fitted.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_LE(lines[0].size(), kLineWidth);
  EXPECT_TRUE(lines[0].starts_with("  word"));
  EXPECT_TRUE(lines[1].starts_with("    word")) << "two more than the line it goes on";
  EXPECT_EQ(lines[2], "next");
}

TEST(MessageText, QuotesAFileTextInAtMostSixtyColumnsAsShown) {
  std::string fifteenZeros;
  for (int i = 0; i < 15; ++i) fifteenZeros += "\\x00";
  struct Case {
    std::string text;
    std::string quoted;
  };
  const std::vector<Case> cases = {
      {std::string(60, 'x'), "'" + std::string(60, 'x') + "'"},
      {std::string(61, 'x'), "'" + std::string(60, 'x') + "...'"},
      {"a\tb\x1b[2J", "'a\\x09b\\x1b[2J'"},
      // Each byte shown as \xNN takes four of the sixty.
      {std::string(16, '\0'), "'" + fifteenZeros + "...'"},
  };
  for (const Case& row : cases) EXPECT_EQ(quotedText(row.text), row.quoted);
}

}  // namespace
}  // namespace tunlin::curve
