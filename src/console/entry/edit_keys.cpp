#include "console/entry/edit_keys.h"

#include <array>
#include <cstdint>

namespace tunlin {
namespace {

using enum EditAction;

constexpr KeyBinding kept(EditAction action) {
  return {action, false};
}
constexpr KeyBinding off(EditAction action) {
  return {action, true};
}

// The control characters 0 to 31 as keys.
constexpr std::array<KeyBinding, 32> kControlKeys{{
    kept(nothing),        // 0: no key types it
    kept(addCharacter),   // 1 Ctrl-A
    off(moveWordLeft),    // 2 Ctrl-B
    off(breakRun),        // 3 Ctrl-C
    kept(addCharacter),   // 4 Ctrl-D
    off(eraseToEnd),      // 5 Ctrl-E
    off(moveWordRight),   // 6 Ctrl-F
    kept(bell),           // 7 Ctrl-G
    kept(deleteBefore),   // 8 Backspace, Ctrl-H
    kept(tab),            // 9 Tab, Ctrl-I
    off(nothing),         // 10 Ctrl-J, Ctrl+Enter
    off(moveHome),        // 11 Ctrl-K
    kept(bell),           // 12 Ctrl-L
    off(enter),           // 13 Enter, Ctrl-M
    off(moveEnd),         // 14 Ctrl-N
    kept(addCharacter),   // 15 Ctrl-O
    kept(addCharacter),   // 16 Ctrl-P
    kept(addCharacter),   // 17 Ctrl-Q
    kept(toggleInsert),   // 18 Ctrl-R
    kept(addCharacter),   // 19 Ctrl-S
    kept(toggleKeyLine),  // 20 Ctrl-T
    off(eraseLine),       // 21 Ctrl-U
    kept(addCharacter),   // 22 Ctrl-V
    kept(addCharacter),   // 23 Ctrl-W
    kept(addCharacter),   // 24 Ctrl-X
    kept(addCharacter),   // 25 Ctrl-Y
    kept(addCharacter),   // 26 Ctrl-Z
    off(eraseLine),       // 27 Escape
    off(moveRight),       // 28 Ctrl-backslash
    off(moveLeft),        // 29 Ctrl-]
    kept(bell),           // 30 Ctrl-^
    kept(bell),           // 31 Ctrl-_
}};

bool inRange(std::uint8_t code, std::uint8_t first, std::uint8_t last) {
  return code >= first && code <= last;
}

constexpr std::uint8_t kAltF10 = extended_key::kAltF1 + 9;

// Keys of the key poll's table that only sound the bell in a line.
bool isBellKey(std::uint8_t code) {
  namespace k = extended_key;
  switch (code) {
    case k::kUp:
    case k::kDown:
    case k::kPageUp:
    case k::kPageDown:
    case k::kCtrlHome:
    case k::kCtrlPageUp:
    case k::kCtrlPageDown:
    case k::kShiftTab:
    case k::kCtrlPrintScreen:
    case k::kCtrl2:
      return true;
    default:
      break;
  }
  return inRange(code, 16, 25) || inRange(code, 30, 38) || inRange(code, 44, 50)  // Alt+letter
         || inRange(code, k::kAlt1, k::kAltEquals)    // Alt+digit, minus, equals
         || inRange(code, k::kShiftF1, kAltF10)       // Shift, Ctrl, Alt with F1..F10
         || inRange(code, k::kShiftF11, k::kAltF12);  // Shift, Ctrl, Alt with F11, F12
}

KeyBinding extendedBinding(std::uint8_t code) {
  namespace k = extended_key;
  switch (code) {
    case k::kDelete:
      return kept(deleteUnder);
    case k::kInsert:
      return kept(toggleInsert);
    case k::kHome:
      return off(moveHome);
    case k::kEnd:
      return off(moveEnd);
    case k::kLeft:
      return off(moveLeft);
    case k::kRight:
      return off(moveRight);
    case k::kCtrlLeft:
      return off(moveWordLeft);
    case k::kCtrlRight:
      return off(moveWordRight);
    case k::kCtrlEnd:
      return off(eraseToEnd);
    default:
      break;
  }
  if (isBellKey(code)) return kept(bell);
  // F1 to F12 and keys outside the table do nothing.
  return kept(nothing);
}

}  // namespace

KeyBinding bindingOf(const KeyText& key) {
  if (key.isCharacter()) {
    const std::uint8_t byte = key.code();
    return byte < kControlKeys.size() ? kControlKeys[byte] : kept(addCharacter);
  }
  if (key.isExtended()) return extendedBinding(key.code());
  return kept(nothing);
}

}  // namespace tunlin
