#include "curve/command/help_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/printed_text.h"

namespace tunlin::curve {
namespace {

using tunlin::testing::optionsNamedIn;

TEST(HelpText, EachCommandsHelpNamesEveryOptionItTakesAndNoOther) {
  for (const Command command : {Command::fit, Command::compare, Command::step, Command::freq,
                                Command::plot, Command::follow, Command::move, Command::sweep}) {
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
