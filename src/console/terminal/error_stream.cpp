#include "console/terminal/error_stream.h"

#include <sys/stat.h>

#include <cstdint>

#include "console/screen/control_bytes.h"
#include "console/terminal/descriptor_writes.h"

namespace tunlin {

void ErrorStream::writeGlyphs(std::string_view cp437Text) const {
  writeUnlessEnding(fd_, errorStreamText(cp437Text, characterSet_));
}

void ErrorStream::writeBytes(std::string_view bytes) const {
  writeUnlessEnding(fd_, bytes);
}

std::string errorStreamText(std::string_view cp437Text, const CharacterSet& characterSet) {
  std::string text;
  for (std::size_t i = 0; i < cp437Text.size(); ++i) {
    const auto glyph = static_cast<std::uint8_t>(cp437Text[i]);
    const bool lineEnd = glyph == control_byte::kCarriageReturn && i + 1 < cp437Text.size() &&
                         static_cast<std::uint8_t>(cp437Text[i + 1]) == control_byte::kLineFeed;
    if (lineEnd) continue;
    if (glyph < 0x20) {
      text += cp437Text[i];
    } else {
      text += characterSet.glyphBytes(glyph);
    }
  }
  return text;
}

bool sameFileOrPipe(int fdA, int fdB) {
  struct stat a {};
  struct stat b {};
  if (::fstat(fdA, &a) != 0 || ::fstat(fdB, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace tunlin
