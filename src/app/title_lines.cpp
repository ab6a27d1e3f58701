#include "app/title_lines.h"

#include <string>

#include "console/console.h"

namespace tunlin {
namespace {
constexpr char kRuleGlyph = '\xC4';  // code page 437 horizontal line
constexpr int kRuleLength = 80;
}  // namespace

void printTitleLine(Console& console) {
  std::string line(kTitleText);
  line += std::string(8, ' ');
  line += kVersionText;
  console.printText(line, ItemSeparator::lineEnd);
}

void printRuleLine(Console& console) {
  for (int i = 0; i < kRuleLength; ++i) {
    console.printText(std::string_view(&kRuleGlyph, 1), ItemSeparator::none);
  }
}

}  // namespace tunlin
