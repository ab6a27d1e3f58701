#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tunlin {

// The extended code of a whole sequence a terminal sends for a key: the bytes
// after the Escape ("[", "O" or "[[" and the parameters) and the final byte.
// Nothing for a sequence of no key or of a combination without a code. alt:
// the sequence came after a second Escape. The forms of every terminal
// family are in one table.
std::optional<std::uint8_t> decodeKeySequence(std::string_view sequence, char finalByte, bool alt);

// Alt with a character key, sent as Escape and the character: letters by
// their key's place on a US keyboard (either case), digits, minus and equals.
std::optional<std::uint8_t> altCharacterCode(std::uint8_t byte);

}  // namespace tunlin
