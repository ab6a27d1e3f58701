#include "console/screen/redirected_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tunlin {
namespace {

TEST(RedirectedText, ControlBytesAndTheColumnTheFitRuleReads) {
  struct Case {
    const char* name;
    std::string text;
    std::string bytes;
    int column;
  };
  const std::vector<Case> cases = {
      {"plain text", "abc", "abc", 4},
      {"CR and LF each become one line end", "a\rb\nc", "a\r\nb\r\nc", 2},
      {"byte 0 is dropped and takes no column", std::string("a\0b", 3), "ab", 3},
      {"a tab goes as it is, to the next stop", "ab\tc", "ab\tc", 10},
      {"a tab on a stop moves a whole stop", "12345678\t", "12345678\t", 17},
      {"home and form feed count from column 1", "abc\x0bx\x0c", "abc\x0bx\x0c", 1},
      {"the bell and the cursor keys go as they are", "a\x07\x1c", "a\x07\x1c", 4},
      // The screen wraps at 80; a redirected line does not.
      {"past the width of the screen", std::string(100, 'x'), std::string(100, 'x'), 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    RedirectedText text([&bytes](std::string_view piece) { bytes += piece; });
    text.putText(c.text);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(text.column(), c.column);
  }
}

}  // namespace
}  // namespace tunlin
