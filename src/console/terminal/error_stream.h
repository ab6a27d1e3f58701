#pragma once

#include <string>
#include <string_view>

#include "text/character_set.h"

namespace tunlin {

// The standard error as the program writes its messages there, terminal or
// file alike: code page 437 text in the locale's character set with LF line
// ends, other text (a file's name, the system's reason) as it is. A write an
// end signal cuts short is dropped, as the screen's are.
class ErrorStream {
 public:
  ErrorStream(int fd, const CharacterSet& characterSet) : fd_(fd), characterSet_(characterSet) {}

  void writeGlyphs(std::string_view cp437Text) const;
  void writeBytes(std::string_view bytes) const;

 private:
  int fd_;
  const CharacterSet& characterSet_;
};

// Code page 437 text as the standard error takes it: each glyph in the
// character set, CR LF as LF, other control bytes as they are.
std::string errorStreamText(std::string_view cp437Text, const CharacterSet& characterSet);

// Whether two descriptors are one open file or pipe, so that what goes to
// one is already in the other.
bool sameFileOrPipe(int fdA, int fdB);

}  // namespace tunlin
