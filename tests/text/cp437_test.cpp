#include "text/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace tunlin::cp437 {
namespace {

struct GlyphRow {
  std::uint8_t byte;
  char32_t glyph;
};

TEST(Cp437, NotableBytesShowTheirPcGlyphs) {
  const GlyphRow rows[] = {
      {0, U' '},         // an empty cell, not a NUL sent to the terminal
      {1, U'\u263A'},    // the first control symbol
      {7, U'\u2022'},    // the bell byte has a glyph too
      {8, U'\u25D8'},    // no backspace
      {13, U'\u266A'},   // no line end
      {26, U'\u2192'},   // no end-of-text mark
      {27, U'\u2190'},   // Escape shows as the left arrow
      {31, U'\u25BC'},   // the last control symbol
      {32, U' '},        // the first ASCII byte
      {126, U'~'},       // the last ASCII byte
      {127, U'\u2302'},  // the house, not DEL
      {128, U'\u00C7'},  // the first of the upper half
      {129, U'\u00FC'},  // ü
      {132, U'\u00E4'},  // ä
      {148, U'\u00F6'},  // ö
      {154, U'\u00DC'},  // Ü
      {158, U'\u20A7'},  // peseta, outside Latin-1
      {176, U'\u2591'},  // light shade
      {196, U'\u2500'},  // the rule line's horizontal
      {219, U'\u2588'},  // full block
      {224, U'\u03B1'},  // alpha
      {225, U'\u00DF'},  // sharp s
      {230, U'\u00B5'},  // micro sign
      {253, U'\u00B2'},  // superscript two
      {255, U'\u00A0'},  // no-break space
  };

  for (const GlyphRow& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.byte));
    EXPECT_EQ(toUnicode(row.byte), row.glyph);
  }
}

TEST(Cp437, EveryPrintableByteComesBackFromItsGlyph) {
  for (int byte = 32; byte <= 255; ++byte) {
    if (byte == 127) continue;
    SCOPED_TRACE(byte);
    EXPECT_EQ(fromUnicode(toUnicode(static_cast<std::uint8_t>(byte))), byte);
  }
}

TEST(Cp437, GlyphsAreDistinctApartFromTheEmptyCell) {
  std::set<char32_t> glyphs;
  for (int byte = 1; byte <= 255; ++byte) glyphs.insert(toUnicode(static_cast<std::uint8_t>(byte)));
  EXPECT_EQ(glyphs.size(), 255u);
}

TEST(Cp437, CharactersWithoutAPrintableByteGiveNothing) {
  const char32_t characters[] = {
      U'\u0000', U'\u0009', U'\u000D', U'\u001B',     U'\u001F', U'\u007F',  // typed control bytes
      U'\u263A', U'\u2190', U'\u2302',  // glyphs of control bytes are not typed characters
      U'\u00C0', U'\u20AC', U'\u4E2D', U'\U0001F600', U'\uFFFD',
  };
  for (char32_t character : characters) {
    SCOPED_TRACE(static_cast<std::uint32_t>(character));
    EXPECT_EQ(fromUnicode(character), std::nullopt);
  }
}

TEST(Cp437, AppendsUtf8OfOneToFourBytes) {
  struct Row {
    char32_t character;
    std::string utf8;
  };
  const Row rows[] = {
      {U'A', "A"},
      {U'\u007F', "\x7F"},
      {U'\u0080', "\xC2\x80"},      // smallest two-byte character
      {U'\u00E4', "\xC3\xA4"},      // ä
      {U'\u07FF', "\xDF\xBF"},      // largest two-byte character
      {U'\u0800', "\xE0\xA0\x80"},  // smallest three-byte character
      {U'\u2500', "\xE2\x94\x80"},  // box-drawing horizontal
      {U'\uFFFF', "\xEF\xBF\xBF"},
      {U'\U00010000', "\xF0\x90\x80\x80"},                // smallest four-byte character
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},                // the last character
      {static_cast<char32_t>(0xD800), "\xEF\xBF\xBD"},    // a surrogate becomes U+FFFD
      {static_cast<char32_t>(0x110000), "\xEF\xBF\xBD"},  // beyond Unicode too
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<std::uint32_t>(row.character));
    std::string out = "x";
    appendUtf8(out, row.character);
    EXPECT_EQ(out, "x" + row.utf8);
  }
}

}  // namespace
}  // namespace tunlin::cp437
