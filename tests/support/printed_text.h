#pragma once

#include <regex>
#include <set>
#include <string>
#include <string_view>

namespace tunlin::testing {

// The columns a line of UTF-8 takes on a terminal: one a character.
inline std::size_t columnsOf(std::string_view line) {
  std::size_t columns = 0;
  for (const char byte : line) columns += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return columns;
}

// The options a help or a manual names: words of one or two dashes and a
// letter, standing at the start, after a blank, a bracket, a bar, a comma or
// a parenthesis.
inline std::set<std::string> optionsNamedIn(const std::string& text) {
  static const std::regex option("(^|[\\s\\[|,(])(--?[A-Za-z][A-Za-z0-9-]*)");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[2]);
  }
  return names;
}

}  // namespace tunlin::testing
