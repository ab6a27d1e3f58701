#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The glyphs of code page 437 as Unicode characters, for drawing the screen
// model on a UTF-8 terminal and for reading typed characters back as bytes.
namespace tunlin::cp437 {

// The character shown for a byte: every byte has a glyph, the control bytes
// 1 to 31 and 127 included. Byte 0 shows as an empty cell, a blank.
char32_t toUnicode(std::uint8_t byte);

// The byte whose glyph a typed character is, for the printable bytes 32 to
// 126 and 128 to 255. Characters without a byte, and the control characters
// U+0000..U+001F and U+007F (typed control bytes are keys), give nothing.
std::optional<std::uint8_t> fromUnicode(char32_t codePoint);

// The one ASCII character that stands in for a glyph on a terminal whose
// character set lacks it: the glyph itself for printable ASCII, a blank for
// byte 0 and the no-break space.
char asciiStandIn(std::uint8_t byte);

// Appends the UTF-8 form of a character; a surrogate or a value beyond
// U+10FFFF appends the replacement character U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace tunlin::cp437
