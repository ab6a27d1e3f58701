#include "console/key_text.h"

namespace tunlin {

std::string lowerCase(std::string_view text) {
  std::string lowered(text);
  for (char& byte : lowered) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte + ('a' - 'A'));
  }
  return lowered;
}

KeyText lowerCase(const KeyText& key) {
  if (key.isCharacter())
    return KeyText::character(static_cast<std::uint8_t>(lowerCase(key.bytes())[0]));
  if (key.isExtended())
    return KeyText::extended(static_cast<std::uint8_t>(lowerCase(key.bytes())[1]));
  return key;
}

}  // namespace tunlin
