#include "console/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "console/terminal/cp437.h"

namespace tunlin {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
// Bytes after the Escape that a sequence may hold; longer ones are no key.
constexpr std::size_t kMaxSequenceLength = 16;

// The keys that terminals send as sequences.
// clang-format off
enum class TerminalKey : std::uint8_t {
  up, down, right, left, home, end, insert, del, pageUp, pageDown, shiftTab,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12
};
// clang-format on

// Modifier bits as xterm counts them: its parameter m is 1 + these bits.
constexpr unsigned kShift = 1;
constexpr unsigned kAlt = 2;
constexpr unsigned kCtrl = 4;

// One form that terminals send for a key: the bytes after the Escape ("[" for
// a control sequence, "O" for a single shift, "[[" for the Linux console's
// function keys), the key number of the forms ending in '~' (0 for the forms
// ending in a letter) and the final byte. Some forms carry a modifier of
// their own. Any form may add xterm's modifier parameter: "ESC [ 1 ; m X",
// "ESC [ n ; m ~", and in the single-shift form "ESC O m X".
struct SequenceForm {
  std::string_view lead;
  int number;
  char finalByte;
  TerminalKey key;
  unsigned modifiers = 0;
};

using enum TerminalKey;

constexpr std::array kSequenceForms = std::to_array<SequenceForm>({
    // Cursor keys. ESC [: xterm and the other xterm-like terminals in normal
    // cursor mode, VT220, rxvt, the Linux console, tmux and screen.
    // ESC O: the same terminals in application cursor mode.
    {"[", 0, 'A', up},
    {"[", 0, 'B', down},
    {"[", 0, 'C', right},
    {"[", 0, 'D', left},
    {"O", 0, 'A', up},
    {"O", 0, 'B', down},
    {"O", 0, 'C', right},
    {"O", 0, 'D', left},
    // rxvt: Shift with a cursor key in lower case after ESC [, Ctrl after ESC O.
    {"[", 0, 'a', up, kShift},
    {"[", 0, 'b', down, kShift},
    {"[", 0, 'c', right, kShift},
    {"[", 0, 'd', left, kShift},
    {"O", 0, 'a', up, kCtrl},
    {"O", 0, 'b', down, kCtrl},
    {"O", 0, 'c', right, kCtrl},
    {"O", 0, 'd', left, kCtrl},
    // Home and End. ESC [ H/F: xterm in normal cursor mode; ESC O H/F: xterm in
    // application cursor mode; 1~/4~: VT220, the Linux console, tmux, screen;
    // 7~/8~: rxvt.
    {"[", 0, 'H', home},
    {"[", 0, 'F', end},
    {"O", 0, 'H', home},
    {"O", 0, 'F', end},
    {"[", 1, '~', home},
    {"[", 4, '~', end},
    {"[", 7, '~', home},
    {"[", 8, '~', end},
    // The editing keys, alike on every terminal.
    {"[", 2, '~', insert},
    {"[", 3, '~', del},
    {"[", 5, '~', pageUp},
    {"[", 6, '~', pageDown},
    // Shift+Tab: xterm, rxvt, tmux, screen (the Linux console sends a Tab).
    {"[", 0, 'Z', shiftTab},
    // F1 to F4. ESC O P-S: xterm (the VT100's PF1-PF4), tmux, screen; ESC [ P-S:
    // xterm with a modifier (ESC [ 1 ; m P); 11~-14~: rxvt, xterm's VT220
    // keyboard, PuTTY; ESC [ [ A-D: the Linux console.
    {"O", 0, 'P', f1},
    {"O", 0, 'Q', f2},
    {"O", 0, 'R', f3},
    {"O", 0, 'S', f4},
    {"[", 0, 'P', f1},
    {"[", 0, 'Q', f2},
    {"[", 0, 'R', f3},
    {"[", 0, 'S', f4},
    {"[", 11, '~', f1},
    {"[", 12, '~', f2},
    {"[", 13, '~', f3},
    {"[", 14, '~', f4},
    {"[[", 0, 'A', f1},
    {"[[", 0, 'B', f2},
    {"[[", 0, 'C', f3},
    {"[[", 0, 'D', f4},
    // F5: 15~ on xterm, rxvt, VT220, tmux and screen; ESC [ [ E on the Linux console.
    {"[", 15, '~', f5},
    {"[[", 0, 'E', f5},
    // F6 to F12 (16~ and 22~ are gaps of the VT220 numbering), everywhere.
    {"[", 17, '~', f6},
    {"[", 18, '~', f7},
    {"[", 19, '~', f8},
    {"[", 20, '~', f9},
    {"[", 21, '~', f10},
    {"[", 23, '~', f11},
    {"[", 24, '~', f12},
    // rxvt and the Linux console send Shift+F1 to Shift+F10 as F11 to F20; the
    // first two cannot be told from F11 and F12 and are read as those.
    {"[", 25, '~', f3, kShift},
    {"[", 26, '~', f4, kShift},
    {"[", 28, '~', f5, kShift},
    {"[", 29, '~', f6, kShift},
    {"[", 31, '~', f7, kShift},
    {"[", 32, '~', f8, kShift},
    {"[", 33, '~', f9, kShift},
    {"[", 34, '~', f10, kShift},
});

// rxvt marks Shift and Ctrl in the final byte of the forms ending in '~'.
struct FinalModifier {
  char finalByte;
  unsigned modifiers;
};
constexpr std::array<FinalModifier, 4> kFinalModifiers = {{
    {'~', 0},
    {'$', kShift},
    {'^', kCtrl},
    {'@', kCtrl | kShift},
}};

// The extended codes of a key alone and with exactly one modifier; 0 where
// the PC keyboard has no code for the combination.
struct KeyCodes {
  std::uint8_t plain;
  std::uint8_t shift = 0;
  std::uint8_t ctrl = 0;
  std::uint8_t alt = 0;
};

constexpr KeyCodes codesOf(TerminalKey key) {
  namespace code = extended_key;
  switch (key) {
    case up:
      return {code::kUp};
    case down:
      return {code::kDown};
    case right:
      return {code::kRight, 0, code::kCtrlRight};
    case left:
      return {code::kLeft, 0, code::kCtrlLeft};
    case home:
      return {code::kHome, 0, code::kCtrlHome};
    case end:
      return {code::kEnd, 0, code::kCtrlEnd};
    case insert:
      return {code::kInsert};
    case del:
      return {code::kDelete};
    case pageUp:
      return {code::kPageUp, 0, code::kCtrlPageUp};
    case pageDown:
      return {code::kPageDown, 0, code::kCtrlPageDown};
    case shiftTab:
      return {code::kShiftTab};
    case f11:
      return {code::kF11, code::kShiftF11, code::kCtrlF11, code::kAltF11};
    case f12:
      return {code::kF12, code::kShiftF12, code::kCtrlF12, code::kAltF12};
    default:
      break;
  }
  const auto index = static_cast<std::uint8_t>(static_cast<int>(key) - static_cast<int>(f1));
  return {static_cast<std::uint8_t>(code::kF1 + index),
          static_cast<std::uint8_t>(code::kShiftF1 + index),
          static_cast<std::uint8_t>(code::kCtrlF1 + index),
          static_cast<std::uint8_t>(code::kAltF1 + index)};
}

std::optional<std::uint8_t> extendedCode(TerminalKey key, unsigned modifiers) {
  const KeyCodes codes = codesOf(key);
  std::uint8_t code = 0;
  switch (modifiers) {
    case 0:
      code = codes.plain;
      break;
    case kShift:
      code = codes.shift;
      break;
    case kCtrl:
      code = codes.ctrl;
      break;
    case kAlt:
      code = codes.alt;
      break;
    default:
      break;  // two or more modifiers: no PC key code
  }
  if (code == 0) return std::nullopt;
  return code;
}

// The numbers of a sequence's parameter text, "n" or "n;m"; an empty number
// counts as 0. Nothing for any other text.
struct Parameters {
  std::array<int, 2> values{};
  std::size_t count = 0;
};

std::optional<Parameters> parseParameters(std::string_view text) {
  Parameters parameters;
  if (text.empty()) return parameters;
  parameters.count = 1;
  for (char byte : text) {
    if (byte == ';') {
      if (parameters.count == parameters.values.size()) return std::nullopt;
      ++parameters.count;
    } else if (byte >= '0' && byte <= '9') {
      int& value = parameters.values[parameters.count - 1];
      value = value * 10 + (byte - '0');
      if (value > 9999) return std::nullopt;  // no key has such a number
    } else {
      return std::nullopt;
    }
  }
  return parameters;
}

// The extended code of a whole sequence (the bytes after the Escape and the
// final byte); nothing for a sequence of no key or of a combination without a
// code. alt: the sequence came after a second Escape.
std::optional<std::uint8_t> decodeSequence(std::string_view sequence, char finalByte, bool alt) {
  const std::string_view lead =
      sequence.starts_with("[[") ? sequence.substr(0, 2) : sequence.substr(0, 1);
  const std::optional<Parameters> parameters = parseParameters(sequence.substr(lead.size()));
  if (!parameters) return std::nullopt;
  const auto [values, count] = *parameters;

  unsigned modifiers = alt ? kAlt : 0;
  int number = 0;
  int modifierParameter = 1;
  const auto finalModifier =
      std::find_if(kFinalModifiers.begin(), kFinalModifiers.end(),
                   [finalByte](const FinalModifier& form) { return form.finalByte == finalByte; });
  if (lead == "[" && finalModifier != kFinalModifiers.end()) {
    if (count == 0 || values[0] == 0) return std::nullopt;
    number = values[0];
    if (count == 2) modifierParameter = values[1];
    modifiers |= finalModifier->modifiers;
    finalByte = '~';
  } else if (lead == "[[") {
    if (count > 0) return std::nullopt;  // the Linux console sends no modifiers
  } else if (lead == "O" && count == 1) {
    modifierParameter = values[0];  // konsole and older xterm: ESC O m P
  } else if (count > 0) {
    if (values[0] > 1) return std::nullopt;  // only "1;m" stands before a letter
    if (count == 2) modifierParameter = values[1];
  }
  if (modifierParameter == 0) modifierParameter = 1;
  if (modifierParameter > 8) return std::nullopt;  // Meta and beyond: no PC key
  modifiers |= static_cast<unsigned>(modifierParameter - 1);

  for (const SequenceForm& form : kSequenceForms) {
    if (form.lead == lead && form.number == number && form.finalByte == finalByte) {
      return extendedCode(form.key, modifiers | form.modifiers);
    }
  }
  return std::nullopt;
}

// Alt with a character key, sent as Escape and the character: letters by
// their key's place on a US keyboard (either case), digits, minus and equals.
std::optional<std::uint8_t> altCharacterCode(std::uint8_t byte) {
  struct LetterRow {
    std::string_view letters;
    std::uint8_t firstCode;
  };
  constexpr std::array<LetterRow, 3> kLetterRows = {{
      {"qwertyuiop", 16},
      {"asdfghjkl", 30},
      {"zxcvbnm", 44},
  }};
  if (byte >= 'A' && byte <= 'Z') byte = static_cast<std::uint8_t>(byte - 'A' + 'a');
  for (const LetterRow& row : kLetterRows) {
    const std::size_t place = row.letters.find(static_cast<char>(byte));
    if (place != std::string_view::npos) return static_cast<std::uint8_t>(row.firstCode + place);
  }
  if (byte >= '1' && byte <= '9')
    return static_cast<std::uint8_t>(extended_key::kAlt1 + byte - '1');
  if (byte == '0') return static_cast<std::uint8_t>(extended_key::kAlt1 + 9);
  if (byte == '-') return extended_key::kAltMinus;
  if (byte == '=') return extended_key::kAltEquals;
  return std::nullopt;
}

}  // namespace

KeyDecoder::KeyDecoder(std::uint8_t eraseCharacter) {
  const bool controlByte = eraseCharacter < 0x20 || eraseCharacter == 0x7F;
  if (controlByte && eraseCharacter != 0 && eraseCharacter != kEscape) {
    eraseCharacter_ = eraseCharacter;
  }
}

void KeyDecoder::feed(std::uint8_t byte) {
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
  if (byte < 0x20 || byte == 0x7F) {
    // No Alt key sends a control byte: this is Escape typed hard before
    // Enter, Backspace or Ctrl-C, and both keys count.
    keys_.push_back(KeyText::character(kEscape));
    feedGround(byte);
  } else if (byte >= 0x80) {
    startCharacter(byte, true);  // Alt with a character has no code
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
  if (!sequenceTooLong_) pushExtended(decodeSequence(sequence_, finalByte, sequenceAlt_));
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
