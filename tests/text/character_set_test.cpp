#include "text/character_set.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <string>

namespace tunlin {
namespace {

TEST(CharacterSet, EachGlyphAsTheSetShowsIt) {
  struct Case {
    std::string codeset;
    std::uint8_t glyph;
    std::string bytes;
    const char* note;
  };
  const Case cases[] = {
      {"UTF-8", 196, "\u2500", "the rule line"},
      {"UTF-8", 129, "\u00FC", "u umlaut"},
      {"UTF-8", 0, " ", "the empty cell"},
      {"ISO-8859-1", 129, "\xFC", "the umlauts of the German messages"},
      {"ISO-8859-1", 142, "\xC4", ""},
      {"ISO-8859-1", 225, "\xDF", "sharp s"},
      {"ISO-8859-1", 171, "\xBD", "one half"},
      {"ISO-8859-1", 255, "\xA0", "the no-break space"},
      {"ISO-8859-1", 196, "-", "box and rule lines"},
      {"ISO-8859-1", 186, "|", ""},
      {"ISO-8859-1", 218, "+", "a corner"},
      {"ISO-8859-1", 206, "+", "a double cross"},
      {"ISO-8859-1", 176, "#", "a shade"},
      {"ISO-8859-1", 223, "#", "a half block"},
      {"ISO-8859-1", 24, "^", "an arrow"},
      {"ISO-8859-1", 17, "<", "a pointing triangle"},
      {"ISO-8859-1", 1, "?", "the face of byte 1"},
      {"ISO-8859-1", 127, "?", "the house"},
      {"ISO-8859-1", 224, "?", "alpha"},
      {"ISO-8859-1", 0, " ", "the empty cell"},
      {"ISO-8859-15", 129, "\xFC", ""},
      {"ISO-8859-15", 171, "?", "one half is not in ISO-8859-15"},
      {"ANSI_X3.4-1968", 129, "u", "the base letter"},
      {"ANSI_X3.4-1968", 144, "E", ""},
      {"ANSI_X3.4-1968", 255, " ", ""},
      {"no such set", 142, "A", "taken as ASCII"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeset + " " + std::to_string(c.glyph) + " " + c.note);
    EXPECT_EQ(CharacterSet::named(c.codeset).glyphBytes(c.glyph), c.bytes);
  }
}

TEST(CharacterSet, KnowsWhereAGlyphHasItsOwnCharacter) {
  // Plus-minus, 0xF1, as tunlin-curve's --error writes it.
  EXPECT_TRUE(CharacterSet::named("UTF-8").hasOwnCharacter(0xF1));
  EXPECT_TRUE(CharacterSet::named("ISO-8859-1").hasOwnCharacter(0xF1));
  EXPECT_FALSE(CharacterSet::named("ANSI_X3.4-1968").hasOwnCharacter(0xF1));
  EXPECT_FALSE(CharacterSet::named("ISO-8859-1").hasOwnCharacter(196)) << "a rule line";
  EXPECT_TRUE(CharacterSet::named("ANSI_X3.4-1968").hasOwnCharacter('+'));
}

TEST(CharacterSet, UnderOneByteACharacterEveryCellIsOnePrintableByte) {
  for (const char* codeset : {"ISO-8859-1", "ISO-8859-15", "KOI8-R", "ANSI_X3.4-1968"}) {
    SCOPED_TRACE(codeset);
    const CharacterSet set = CharacterSet::named(codeset);
    EXPECT_FALSE(set.isUtf8());
    for (int glyph = 0; glyph < 256; ++glyph) {
      SCOPED_TRACE(glyph);
      const std::string& bytes = set.glyphBytes(static_cast<std::uint8_t>(glyph));
      ASSERT_EQ(bytes.size(), 1u);
      const auto byte = static_cast<unsigned char>(bytes[0]);
      EXPECT_TRUE((byte >= 0x20 && byte < 0x7F) || byte >= 0xA0) << "no control byte";
      // A glyph shown as a character of the set comes back when it is typed
      // (not those of the control bytes: typed control bytes are keys).
      if (byte >= 0xA0 && glyph >= 0x80 && glyph != 255) {
        EXPECT_EQ(set.typedGlyph(byte), static_cast<std::uint8_t>(glyph));
      }
    }
  }
}

TEST(CharacterSet, NamesOfUtf8) {
  for (const char* name : {"UTF-8", "utf8", "Utf-8"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(CharacterSet::named(name).isUtf8());
  }
  EXPECT_FALSE(CharacterSet::named("ISO-8859-1").isUtf8());
}

TEST(CharacterSet, TheLocaleIsReadAndLeftAsItWas) {
  const char* before = std::getenv("LC_ALL");
  const std::string kept = before != nullptr ? before : "";
  ::setenv("LC_ALL", "C", 1);
  const std::string programLocale = std::setlocale(LC_CTYPE, nullptr);
  const CharacterSet set = CharacterSet::ofLocale();
  EXPECT_FALSE(set.isUtf8()) << "the C locale is ASCII";
  EXPECT_EQ(set.glyphBytes(196), "-");
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), programLocale);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_TRUE(CharacterSet::ofLocale().isUtf8());
  if (before != nullptr) {
    ::setenv("LC_ALL", kept.c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
}

}  // namespace
}  // namespace tunlin
