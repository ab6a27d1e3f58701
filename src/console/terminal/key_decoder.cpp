#include "console/terminal/key_decoder.h"

#include "console/terminal/key_sequences.h"
#include "text/cp437.h"

namespace tunlin {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
// Bytes after the Escape that a sequence may hold; longer ones are no key.
constexpr std::size_t kMaxSequenceLength = 16;

}  // namespace

KeyDecoder::KeyDecoder(std::uint8_t eraseCharacter, const CharacterSet& characterSet) {
  const bool controlByte = eraseCharacter < 0x20 || eraseCharacter == 0x7F;
  if (controlByte && eraseCharacter != 0 && eraseCharacter != kEscape) {
    eraseCharacter_ = eraseCharacter;
  }
  if (!characterSet.isUtf8()) {
    auto& glyphs = singleByteGlyphs_.emplace();
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      glyphs[i] = characterSet.typedGlyph(static_cast<std::uint8_t>(0x80 + i)).value_or(0);
    }
  }
}

KeyDecoder KeyDecoder::forRedirectedInput() {
  KeyDecoder decoder;
  decoder.bytesAreKeys_ = true;
  return decoder;
}

void KeyDecoder::feed(std::uint8_t byte) {
  if (bytesAreKeys_) {
    keys_.push_back(KeyText::character(byte));
    return;
  }
  switch (state_) {
    case State::ground:
      feedGround(byte);
      break;
    case State::escape:
      feedAfterEscape(byte);
      break;
    case State::sequence:
      feedSequence(byte);
      break;
    case State::character:
      feedCharacter(byte);
      break;
  }
}

void KeyDecoder::feedGround(std::uint8_t byte) {
  if (byte == kEscape) {
    state_ = State::escape;
    escapes_ = 1;
  } else if (byte == eraseCharacter_) {
    keys_.push_back(KeyText::character(8));  // the Backspace key
  } else if (byte == 0) {
    pushExtended(extended_key::kCtrl2);  // Ctrl+2 (and Ctrl+Space) send NUL
  } else if (byte < 0x80) {
    keys_.push_back(KeyText::character(byte));
  } else if (singleByteGlyphs_) {
    const std::uint8_t glyph = (*singleByteGlyphs_)[byte - 0x80u];
    if (glyph != 0) keys_.push_back(KeyText::character(glyph));
  } else {
    startCharacter(byte, false);
  }
}

void KeyDecoder::feedAfterEscape(std::uint8_t byte) {
  if (byte == kEscape) {
    // A third Escape: the first was the Escape key on its own.
    if (escapes_ == 2) keys_.push_back(KeyText::character(kEscape));
    escapes_ = 2;
    return;
  }
  const bool altPrefixed = escapes_ == 2;
  if (byte == '[' || byte == 'O') {
    state_ = State::sequence;
    sequence_.assign(1, static_cast<char>(byte));
    sequenceTooLong_ = false;
    sequenceAlt_ = altPrefixed;
    return;
  }
  if (altPrefixed) keys_.push_back(KeyText::character(kEscape));
  state_ = State::ground;
  if (byte == '\r') {
    // Alt+Enter, which has no code: no key at all.
  } else if (byte < 0x20 || byte == 0x7F) {
    // No other Alt key sends a control byte: this is Escape typed hard before
    // Backspace, Tab or Ctrl-C, and both keys count.
    keys_.push_back(KeyText::character(kEscape));
    feedGround(byte);
  } else if (byte >= 0x80) {
    // Alt with a character has no code; in UTF-8 the whole character goes.
    if (!singleByteGlyphs_) startCharacter(byte, true);
  } else {
    pushExtended(altCharacterCode(byte));
  }
}

void KeyDecoder::feedSequence(std::uint8_t byte) {
  if (sequence_ == "[" && byte == '[') {
    sequence_.push_back('[');
    return;
  }
  // rxvt ends sequences with '$', which other terminals would take as an
  // intermediate byte; no terminal sends intermediates for a key.
  const bool finalByte = (byte >= 0x40 && byte <= 0x7E) || byte == '$';
  const bool parameterByte = byte >= 0x20 && byte <= 0x3F && !finalByte;
  if (parameterByte) {
    if (sequence_.size() < kMaxSequenceLength) {
      sequence_.push_back(static_cast<char>(byte));
    } else {
      sequenceTooLong_ = true;
    }
  } else if (finalByte) {
    finishSequence(static_cast<char>(byte));
  } else {
    // A byte that belongs to no sequence cuts this one short: the sequence is
    // dropped whole and the byte is read on its own.
    state_ = State::ground;
    feedGround(byte);
  }
}

void KeyDecoder::finishSequence(char finalByte) {
  state_ = State::ground;
  if (!sequenceTooLong_) pushExtended(decodeKeySequence(sequence_, finalByte, sequenceAlt_));
}

void KeyDecoder::startCharacter(std::uint8_t leadByte, bool dropWhenComplete) {
  dropCharacter_ = dropWhenComplete;
  if (leadByte >= 0xC2 && leadByte <= 0xDF) {
    codePoint_ = leadByte & 0x1Fu;
    continuationsLeft_ = 1;
    smallestCodePoint_ = 0x80;
  } else if (leadByte >= 0xE0 && leadByte <= 0xEF) {
    codePoint_ = leadByte & 0x0Fu;
    continuationsLeft_ = 2;
    smallestCodePoint_ = 0x800;
  } else if (leadByte >= 0xF0 && leadByte <= 0xF4) {
    codePoint_ = leadByte & 0x07u;
    continuationsLeft_ = 3;
    smallestCodePoint_ = 0x10000;
  } else {
    state_ = State::ground;  // a continuation byte or no UTF-8 at all: dropped
    return;
  }
  state_ = State::character;
}

void KeyDecoder::feedCharacter(std::uint8_t byte) {
  if ((byte & 0xC0u) != 0x80u) {
    // Cut short: the partial character is dropped, the byte read on its own.
    state_ = State::ground;
    feedGround(byte);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
  if (--continuationsLeft_ > 0) return;
  state_ = State::ground;
  const bool surrogate = codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF;
  const bool wellFormed = codePoint_ >= smallestCodePoint_ && codePoint_ <= 0x10FFFF && !surrogate;
  if (!wellFormed || dropCharacter_) return;
  if (const std::optional<std::uint8_t> glyph = cp437::fromUnicode(codePoint_)) {
    keys_.push_back(KeyText::character(*glyph));
  }
}

void KeyDecoder::elapse(std::chrono::milliseconds idle) {
  if (idle >= kEscapeTimeout) settleHeldInput();
}

void KeyDecoder::settleHeldInput() {
  switch (state_) {
    case State::ground:
      break;
    case State::escape:
      for (int escape = 0; escape < escapes_; ++escape) {
        keys_.push_back(KeyText::character(kEscape));
      }
      break;
    case State::sequence:
      // ESC [ or ESC O alone were Alt with '[' or 'O'; a second Escape before
      // them was the Escape key.
      if (sequence_ == "[" || sequence_ == "O") {
        if (sequenceAlt_) keys_.push_back(KeyText::character(kEscape));
        pushExtended(altCharacterCode(static_cast<std::uint8_t>(sequence_[0])));
      }
      break;  // an unfinished sequence is dropped
    case State::character:
      break;  // an unfinished character is dropped
  }
  state_ = State::ground;
}

bool KeyDecoder::holdsPartialInput() const {
  return state_ != State::ground;
}

std::optional<KeyText> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  KeyText key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::pushExtended(std::optional<std::uint8_t> code) {
  if (code) keys_.push_back(KeyText::extended(*code));
}

}  // namespace tunlin
