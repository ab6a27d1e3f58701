// Drives the key decoder with arbitrary bytes. A byte 0xFF followed by one
// more byte lets that byte's value in milliseconds elapse instead of feeding
// it, so that timeouts fall anywhere inside sequences and characters (0xFF
// never occurs in UTF-8, so little is lost by taking it as the mark). The
// first byte is the terminal's erase character; with its top bit set, the
// keys are typed in ISO-8859-1 instead of UTF-8.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/terminal/key_decoder.h"
#include "support/fuzz_require.h"

namespace {

using tunlin::testing::require;

void checkKeys(tunlin::KeyDecoder& decoder) {
  while (const std::optional<tunlin::KeyText> key = decoder.next()) {
    const std::string& bytes = key->bytes();
    const bool character = bytes.size() == 1;
    const bool extended = bytes.size() == 2 && bytes[0] == '\0';
    require(character || extended);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const tunlin::CharacterSet latin1 = tunlin::CharacterSet::named("ISO-8859-1");
  const bool singleBytes = (data[0] & 0x80u) != 0;
  tunlin::KeyDecoder decoder(static_cast<std::uint8_t>(data[0] & 0x7Fu),
                             singleBytes ? latin1 : tunlin::CharacterSet::utf8());
  for (std::size_t index = 1; index < size; ++index) {
    if (data[index] == 0xFF && index + 1 < size) {
      ++index;
      decoder.elapse(std::chrono::milliseconds(data[index]));
    } else {
      decoder.feed(data[index]);
    }
    checkKeys(decoder);
  }
  decoder.elapse(tunlin::KeyDecoder::kEscapeTimeout);
  require(!decoder.holdsPartialInput());
  checkKeys(decoder);
  return 0;
}
