#include "text/cp437.h"

#include <array>
#include <string_view>

namespace tunlin::cp437 {
namespace {

// The glyph of every byte, in rows of sixteen. Below 0x20 are the
// symbols the PC screen shows for the control bytes; 0x20 to 0x7E are ASCII;
// 0x7F is the house; 0x80 to 0xAF are Latin letters, currency and
// punctuation; 0xB0 to 0xDF the shades, box-drawing lines and blocks; 0xE0
// to 0xFF Greek letters and mathematical signs.
// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00: smileys, card suits and bullets; byte 0 is an empty cell, a blank
    U' ', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    // 0x10: triangles, arrows, pilcrow and section sign
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    // 0x20: ASCII
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    // 0x70: ASCII, and 0x7F the house
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w',
    U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
    // 0x80: Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 0x90: É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 0xA0: á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 0xB0: shades, then single and double box-drawing lines
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 0xC0: box drawing; 0xC4 is the horizontal of the rule lines
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 0xD0: box drawing, then full and half blocks
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0: α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩ (0xE1 serves as the German sharp s)
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 0xF0: ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ and the no-break space
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// The one ASCII character shown for each glyph where the terminal's
// character set lacks it, in rows of sixteen: printable ASCII as itself,
// box-drawing and rule lines as - | +, arrows and pointing triangles as
// < > ^ v (a two-way arrow as the line it runs along), blocks and shades as #,
// an accented letter as its base letter, the empty cell and the no-break
// space as a blank, every other glyph as ?.
constexpr std::string_view kStandIns =
    " ???????????????"   // 0x00: the empty cell, faces, suits, bullets, signs, notes, sun
    "><|???#|^v><?-^v"   // 0x10: triangles, arrows, double exclamation, pilcrow, section, bar
    " !\"#$%&'()*+,-./"  // 0x20: ASCII
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~?"   // 0x70: ASCII, and 0x7F the house
    "CueaaaaceeeiiiAA"   // 0x80: C cedilla to A ring
    "E??ooouuyOU????f"   // 0x90: E acute, ae ligatures, o u y O U, currency signs, f hook
    "aiounN??????????"   // 0xA0: a i o u n N acute and tilde, ordinals, fractions, quotes
    "###|++++++|+++++"   // 0xB0: shades, then box drawing
    "++++-++++++++-++"   // 0xC0: box drawing; 0xC4 and 0xCD are the horizontal lines
    "+++++++++++#####"   // 0xD0: box drawing, then full and half blocks
    "????????????????"   // 0xE0: Greek letters and mathematical signs
    "??????????????# ";  // 0xF0: signs, the square block, the no-break space
static_assert(kStandIns.size() == 256);
// clang-format on

}  // namespace

char32_t toUnicode(std::uint8_t byte) {
  return kGlyphs[byte];
}

std::optional<std::uint8_t> fromUnicode(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint <= 0x7E) {
    return static_cast<std::uint8_t>(codePoint);
  }
  // Typed characters are rare and the upper half is short: a scan will do.
  for (std::size_t byte = 0x80; byte < kGlyphs.size(); ++byte) {
    if (kGlyphs[byte] == codePoint) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

char asciiStandIn(std::uint8_t byte) {
  return kStandIns[byte];
}

void appendUtf8(std::string& out, char32_t codePoint) {
  const auto put = [&out](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (codePoint < 0x80) {
    put(codePoint);
  } else if (codePoint < 0x800) {
    put(0xC0 | (codePoint >> 6));
    put(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) codePoint = U'\uFFFD';
    put(0xE0 | (codePoint >> 12));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  } else if (codePoint <= 0x10FFFF) {
    put(0xF0 | (codePoint >> 18));
    put(0x80 | ((codePoint >> 12) & 0x3F));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  } else {
    appendUtf8(out, U'\uFFFD');
  }
}

}  // namespace tunlin::cp437
