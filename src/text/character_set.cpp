#include "text/character_set.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>

#include "text/cp437.h"

namespace tunlin {
namespace {

// One iconv conversion descriptor, closed on every way out.
class Conversion {
 public:
  Conversion(const std::string& to, const std::string& from)
      : descriptor_(::iconv_open(to.c_str(), from.c_str())) {}
  ~Conversion() {
    if (ok()) ::iconv_close(descriptor_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  bool ok() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

  // The whole of `in` converted, or nothing when it does not convert.
  std::optional<std::string> convert(std::string in) {
    ::iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    std::array<char, 16> buffer{};
    char* input = in.data();
    std::size_t inputLeft = in.size();
    char* output = buffer.data();
    std::size_t outputLeft = buffer.size();
    if (::iconv(descriptor_, &input, &inputLeft, &output, &outputLeft) == static_cast<size_t>(-1) ||
        inputLeft != 0) {
      return std::nullopt;
    }
    return std::string(buffer.data(), buffer.size() - outputLeft);
  }

 private:
  iconv_t descriptor_;
};

// Four bytes of UTF-32, little-endian, the form iconv is fed here.
std::string utf32(char32_t codePoint) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((codePoint >> shift) & 0xFF));
  }
  return bytes;
}

char32_t fromUtf32(const std::string& bytes) {
  char32_t codePoint = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) {
    codePoint = (codePoint << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return codePoint;
}

// A byte that a terminal of one byte a character shows as a character: not a
// C0 or C1 control, nor DEL.
bool showsAsCharacter(unsigned char byte) {
  return (byte >= 0x20 && byte < 0x7F) || byte >= 0xA0;
}

bool namesUtf8(std::string_view codeset) {
  std::string letters;
  for (const char c : codeset) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      letters.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  return letters == "utf8";
}

}  // namespace

CharacterSet CharacterSet::utf8() {
  CharacterSet set;
  set.utf8_ = true;
  for (int glyph = 0; glyph < 256; ++glyph) {
    const auto byte = static_cast<std::uint8_t>(glyph);
    cp437::appendUtf8(set.glyphBytes_[byte], byte == 0 ? U' ' : cp437::toUnicode(byte));
  }
  return set;
}

CharacterSet CharacterSet::named(std::string_view codeset) {
  if (namesUtf8(codeset)) return utf8();
  CharacterSet set;
  const std::string name(codeset);
  Conversion toSet(name, "UTF-32LE");
  Conversion fromSet("UTF-32LE", name);
  for (int glyph = 0; glyph < 256; ++glyph) {
    const auto byte = static_cast<std::uint8_t>(glyph);
    std::string& shown = set.glyphBytes_[byte];
    shown.assign(1, cp437::asciiStandIn(byte));
    const bool ascii = byte >= 0x20 && byte < 0x7F;
    if (ascii || byte == 0 || !toSet.ok()) continue;
    const std::optional<std::string> own = toSet.convert(utf32(cp437::toUnicode(byte)));
    if (own && own->size() == 1 && showsAsCharacter(static_cast<unsigned char>((*own)[0]))) {
      shown = *own;
    }
  }
  for (int typed = 0x80; typed < 0x100 && fromSet.ok(); ++typed) {
    const std::optional<std::string> character =
        fromSet.convert(std::string(1, static_cast<char>(typed)));
    if (!character || character->size() != 4) continue;
    if (const std::optional<std::uint8_t> glyph = cp437::fromUnicode(fromUtf32(*character))) {
      set.typedGlyphs_[static_cast<std::size_t>(typed - 0x80)] = *glyph;
    }
  }
  return set;
}

bool CharacterSet::hasOwnCharacter(std::uint8_t glyph) const {
  if (utf8_ || (glyph >= 0x20 && glyph < 0x7F)) return true;
  // A stand-in is one ASCII byte; a set's own character of a glyph beyond
  // ASCII is a byte from 0xA0 up.
  const std::string& shown = glyphBytes_[glyph];
  return shown.size() == 1 && static_cast<unsigned char>(shown[0]) >= 0x80;
}

CharacterSet CharacterSet::ofLocale() {
  // The program itself keeps the C locale: only the name of the set is
  // wanted from the user's.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string kept = current != nullptr ? current : "C";
  std::string codeset = "ANSI_X3.4-1968";
  if (std::setlocale(LC_CTYPE, "") != nullptr) codeset = ::nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, kept.c_str());
  return named(codeset);
}

std::optional<std::uint8_t> CharacterSet::typedGlyph(std::uint8_t byte) const {
  if (byte < 0x80) return std::nullopt;
  const std::uint8_t glyph = typedGlyphs_[static_cast<std::size_t>(byte - 0x80)];
  if (glyph == 0) return std::nullopt;
  return glyph;
}

}  // namespace tunlin
