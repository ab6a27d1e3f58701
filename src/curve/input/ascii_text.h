#pragma once

#include <string>
#include <string_view>

namespace tunlin::curve {

// The characters of outside text (files, the command line, a controller's
// answers) as the program takes them: ASCII's classes, whatever the locale
// says. Inline, as the readers ask them of every byte.

constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A blank between words or fields: a space or a tab.
constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// `text` without the blanks at its ends.
constexpr std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A to Z lowered, every other byte as it is.
constexpr char lowered(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = lowered(c);
  return lower;
}

}  // namespace tunlin::curve
