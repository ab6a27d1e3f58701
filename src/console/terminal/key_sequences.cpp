#include "console/terminal/key_sequences.h"

#include <algorithm>
#include <array>

#include "console/key_text.h"

namespace tunlin {
namespace {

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

}  // namespace

std::optional<std::uint8_t> decodeKeySequence(std::string_view sequence, char finalByte, bool alt) {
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

}  // namespace tunlin
