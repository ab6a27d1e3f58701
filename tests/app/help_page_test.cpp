#include "app/help_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tunlin {
namespace {

std::string repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// The 1-based positions of the bytes after which a page ends, the next page
// beginning right after each.
std::vector<std::size_t> pageEnds(const std::string& text) {
  HelpPage page;
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (page.endsWith(static_cast<std::uint8_t>(text[i]))) {
      ends.push_back(i + 1);
      page.next();
    }
  }
  return ends;
}

TEST(HelpPage, EndsAtThe23rdCarriageReturnOrAfter23RowsWithoutOne) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::size_t> ends;
  };
  const std::vector<Case> cases = {
      // Ordinary lines: the wait comes right after the 23rd CR, before its LF.
      {"CR LF lines", repeated("line\r\n", 50), {23 * 6 - 1, 46 * 6 - 1}},
      // The line feed after 80 characters comes after a line end of the fit
      // rule: two rows, still far from 23.
      {"lines of 80", repeated(std::string(80, 'A') + "\r\n", 23), {23 * 82 - 1}},
      {"LF lines", repeated("line\n", 30), {23 * 5}},
      // 80 cells a row; the 81st byte starts the next row.
      {"no line ends", std::string(4000, '\0'), {1841, 1841 + 1840}},
      {"bells take a cell each", std::string(2000, '\x07'), {1841}},
      // Ten tabs fill a row; the eleventh starts the next.
      {"tabs", std::string(240, '\t'), {231}},
      // A CR starts the count of rows again.
      {"a CR now and then", repeated(std::string(1000, 'x') + "\r", 3), {}},
      {"a line longer than a page", std::string(2000, 'x') + "\r\n" + repeated("l\r\n", 3), {1841}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pageEnds(c.text), c.ends);
  }
}

}  // namespace
}  // namespace tunlin
