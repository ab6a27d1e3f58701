#pragma once

#include <cstdint>

namespace tunlin {

inline constexpr int kHelpPageLines = 23;

// Where the help viewer ends a page: after the 23rd CR since the page began,
// or once the text since the last CR (or since the page began) has by
// itself moved the print position down 23 rows, so that a text without CRs
// pages too. The rows follow the screen: a line feed, a tab past column 80
// and a character after column 80 each move it down a row; every other byte
// takes a cell, also the few control bytes that move the position elsewhere
// or not at all, so that no text runs on without a page end.
class HelpPage {
 public:
  // Counts the byte just read; true when the page ends with it. A CR is
  // never shown, so it only counts a line.
  bool endsWith(std::uint8_t byte);
  // The next page begins where the last one ended.
  void next();

 private:
  void moveDown();
  void takeCell();

  int lines_ = 0;
  int rowsSinceReturn_ = 0;
  int column_ = 1;  // 1 to 81, as the print position; 81 past the last column
};

}  // namespace tunlin
