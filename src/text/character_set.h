#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tunlin {

// The terminal's character set, as the locale names it: how each code page
// 437 glyph is sent, and which glyph a typed byte is. In UTF-8 every glyph is
// its own character. In a set of one byte a character (ASCII, ISO-8859-1,
// ISO-8859-15, ...) every glyph is one byte too: its own character where the
// set has it, its ASCII stand-in otherwise, so that no cell ever takes two.
class CharacterSet {
 public:
  static CharacterSet utf8();
  // By the name nl_langinfo(CODESET) gives, as iconv knows it: "UTF-8" (in
  // any spelling) gives utf8(); a name iconv does not know is taken as ASCII.
  static CharacterSet named(std::string_view codeset);
  // The character set of the user's locale: LC_CTYPE from the environment,
  // read once; the program's own locale is left as it was.
  static CharacterSet ofLocale();

  bool isUtf8() const { return utf8_; }
  // The bytes that show a glyph; byte 0 and the blank show as a blank.
  const std::string& glyphBytes(std::uint8_t glyph) const { return glyphBytes_[glyph]; }
  // Whether the set has the glyph's own character, not its ASCII stand-in.
  bool hasOwnCharacter(std::uint8_t glyph) const;
  // In a set of one byte a character: the glyph of a typed byte from 0x80
  // up, or nothing when code page 437 lacks the character (or it is a
  // control character).
  std::optional<std::uint8_t> typedGlyph(std::uint8_t byte) const;

 private:
  CharacterSet() = default;

  bool utf8_ = false;
  std::array<std::string, 256> glyphBytes_;
  // The glyphs of the typed bytes 0x80 to 0xFF; 0 for none (no typed
  // character is the glyph of byte 0).
  std::array<std::uint8_t, 128> typedGlyphs_{};
};

}  // namespace tunlin
