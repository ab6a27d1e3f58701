#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "console/key_text.h"
#include "text/character_set.h"

namespace tunlin {

// Turns the bytes a Linux terminal sends for the keyboard into key texts:
// characters (UTF-8, or single bytes of the locale's character set) as their
// code page 437 bytes, cursor, editing and function keys (with their Shift,
// Ctrl and Alt forms) as extended codes. Pure: bytes and elapsed time in, keys
// out, so that a test or a fuzzer can drive it.
class KeyDecoder {
 public:
  // An Escape with nothing after it for this long was the Escape key itself;
  // the bytes of one key's sequence arrive far closer together.
  static constexpr std::chrono::milliseconds kEscapeTimeout{40};

  // The termios VERASE byte, which the Backspace key sends. Only a control
  // byte other than 0 (disabled) and 27 is taken as the erase character.
  // Characters typed in a set of one byte a character become the glyphs the
  // set gives them, or no key.
  explicit KeyDecoder(std::uint8_t eraseCharacter = 127,
                      const CharacterSet& characterSet = CharacterSet::utf8());
  // For a redirected standard input, whose bytes are the keys as they are:
  // each byte is the key of its character.
  static KeyDecoder forRedirectedInput();

  // Decoded keys queue up inside, for next().
  void feed(std::uint8_t byte);
  // The whole time since the last byte fed, with nothing more read (not an
  // increment). From kEscapeTimeout on, held input is settled: a lone Escape
  // becomes the Escape key, an unfinished sequence or character is dropped.
  void elapse(std::chrono::milliseconds idle);
  // An incomplete sequence or UTF-8 character is held, waiting for more
  // bytes or for elapse().
  bool holdsPartialInput() const;
  // The next decoded key, in the order typed.
  std::optional<KeyText> next();
  bool hasKey() const { return !keys_.empty(); }

 private:
  enum class State : std::uint8_t { ground, escape, sequence, character };

  void feedGround(std::uint8_t byte);
  void feedAfterEscape(std::uint8_t byte);
  void feedSequence(std::uint8_t byte);
  void feedCharacter(std::uint8_t byte);
  void startCharacter(std::uint8_t leadByte, bool dropWhenComplete);
  void finishSequence(char finalByte);
  void settleHeldInput();
  void pushExtended(std::optional<std::uint8_t> code);

  std::optional<std::uint8_t> eraseCharacter_;
  // The glyphs of the typed bytes 0x80 to 0xFF in a set of one byte a
  // character (0: no key); unset for UTF-8.
  std::optional<std::array<std::uint8_t, 128>> singleByteGlyphs_;
  bool bytesAreKeys_ = false;
  State state_ = State::ground;
  std::deque<KeyText> keys_;

  // State::escape: the Escape bytes read in a row (1 or 2; the second one is
  // the Alt prefix of what follows, as rxvt sends Alt with a sequence).
  int escapes_ = 0;

  // State::sequence: the bytes after the Escape so far ("[", "O" or "[["
  // and the parameters), without the final byte.
  std::string sequence_;
  bool sequenceTooLong_ = false;
  bool sequenceAlt_ = false;  // led by ESC ESC

  // State::character: a UTF-8 character being read.
  char32_t codePoint_ = 0;
  char32_t smallestCodePoint_ = 0;  // below it the form is overlong
  int continuationsLeft_ = 0;
  bool dropCharacter_ = false;  // Alt with a character: no key
};

}  // namespace tunlin
