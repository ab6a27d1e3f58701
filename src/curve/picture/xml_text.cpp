#include "curve/picture/xml_text.h"

#include <cstddef>

namespace tunlin::curve {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool within(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// The length of a lead byte's sequence, and the range its second byte must
// lie in (which excludes overlong forms, surrogates and code points beyond
// U+10FFFF); 0 for a byte that starts no sequence.
struct Lead {
  std::size_t length;
  unsigned char secondLow;
  unsigned char secondHigh;
};

Lead leadOf(unsigned char byte) {
  if (within(byte, 0xC2, 0xDF)) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (within(byte, 0xE1, 0xEF)) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (within(byte, 0xF1, 0xF3)) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// The bytes of a well-formed sequence at the start of `text`, or of its
// longest start that could begin one (at least 1), as {length, well-formed}.
std::pair<std::size_t, bool> sequenceAt(std::string_view text) {
  const Lead lead = leadOf(static_cast<unsigned char>(text[0]));
  if (lead.length == 0) return {1, false};
  for (std::size_t i = 1; i < lead.length; ++i) {
    if (i >= text.size()) return {i, false};
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool fits =
        i == 1 ? within(byte, lead.secondLow, lead.secondHigh) : within(byte, 0x80, 0xBF);
    if (!fits) return {i, false};
  }
  return {lead.length, true};
}

}  // namespace

std::string xmlText(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x80) {
      switch (byte) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        default:
          // Control bytes are not allowed in XML text at all.
          out += byte < 0x20 ? ' ' : static_cast<char>(byte);
      }
      text.remove_prefix(1);
      continue;
    }
    const auto [length, wellFormed] = sequenceAt(text);
    const std::string_view sequence = text.substr(0, length);
    // U+FFFE and U+FFFF are no XML characters either.
    const bool xmlCharacter = sequence != "\xEF\xBF\xBE" && sequence != "\xEF\xBF\xBF";
    out += wellFormed && xmlCharacter ? sequence : kReplacement;
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace tunlin::curve
