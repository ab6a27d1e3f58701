#include "support/console_fixture.h"

namespace tunlin::testing {

std::string ConsoleFixture::screenText() const {
  std::string text;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    text += console.screen().trimmedRowText(row);
    text += '\n';
  }
  return text;
}

}  // namespace tunlin::testing
