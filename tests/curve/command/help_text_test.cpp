#include "curve/command/help_text.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace tunlin::curve {
namespace {

TEST(HelpText, WrapsAtBlanksWithinTheWidth) {
  struct Case {
    std::string text;
    std::size_t indent;
    std::size_t width;
    std::string wrapped;
  };
  const std::vector<Case> cases = {
      {"one two three", 0, 13, "one two three\n"},  // exactly the width
      {"one two three", 0, 12, "one two\nthree\n"},
      {"one two three", 4, 12, "one two\n    three\n"},  // the first line goes on from 4
      {"  one   two  ", 0, 80, "one two\n"},
      {"unbreakable-word x", 2, 8, "unbreakable-word\n  x\n"},
      {"", 0, 80, "\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text + " in " + std::to_string(row.width));
    EXPECT_EQ(wrappedText(row.text, row.indent, row.width), row.wrapped);
  }
}

// The options a text names: words of one or two dashes and a letter.
std::set<std::string> optionsNamedIn(const std::string& text) {
  static const std::regex option("(^|[\\s\\[|,(])(--?[A-Za-z][A-Za-z0-9-]*)");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[2]);
  }
  return names;
}

TEST(HelpText, EachCommandsHelpNamesEveryOptionItTakesAndNoOther) {
  for (const Command command : {Command::fit, Command::compare, Command::step, Command::freq,
                                Command::plot, Command::follow, Command::sweep}) {
    const std::string help = commandHelpText(command);
    SCOPED_TRACE(help.substr(0, help.find('\n')));
    std::set<std::string> taken = {"-h", "--help"};
    for (const std::vector<std::string_view>& spellings : optionSpellings(command)) {
      for (const std::string_view spelling : spellings) {
        taken.emplace(spelling);
        EXPECT_NE(help.find(std::string(spelling)), std::string::npos) << spelling;
      }
    }
    for (const std::string& named : optionsNamedIn(help)) {
      EXPECT_TRUE(taken.contains(named)) << named << " is no option of this command";
    }
  }
}

}  // namespace
}  // namespace tunlin::curve
