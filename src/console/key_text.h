#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tunlin {

// The extended codes of keys that have no character (PC keyboard codes).
namespace extended_key {
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kShiftF1 = 84;  // ..93
inline constexpr std::uint8_t kCtrlF1 = 94;   // ..103
inline constexpr std::uint8_t kAltF1 = 104;   // ..113
inline constexpr std::uint8_t kCtrlPrintScreen = 114;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPageDown = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kAlt1 = 120;  // Alt+1..Alt+9, Alt+0 are 120..129
inline constexpr std::uint8_t kAltMinus = 130;
inline constexpr std::uint8_t kAltEquals = 131;
inline constexpr std::uint8_t kCtrlPageUp = 132;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kShiftF11 = 135;
inline constexpr std::uint8_t kShiftF12 = 136;
inline constexpr std::uint8_t kCtrlF11 = 137;
inline constexpr std::uint8_t kCtrlF12 = 138;
inline constexpr std::uint8_t kAltF11 = 139;
inline constexpr std::uint8_t kAltF12 = 140;
inline constexpr std::uint8_t kCtrl2 = 3;
}  // namespace extended_key

// What one key poll yields: nothing, one character byte, or byte 0 followed
// by an extended code. Menus compare whole key texts, so a two-byte key never
// equals a one-character answer.
class KeyText {
 public:
  KeyText() = default;
  static KeyText character(std::uint8_t byte) {
    return KeyText(std::string(1, static_cast<char>(byte)));
  }
  static KeyText extended(std::uint8_t code) {
    return KeyText(std::string{'\0', static_cast<char>(code)});
  }

  bool empty() const { return bytes_.empty(); }
  bool isCharacter() const { return bytes_.size() == 1; }
  bool isExtended() const { return bytes_.size() == 2; }
  // The character byte of a one-byte key, or the code of an extended key.
  std::uint8_t code() const { return static_cast<std::uint8_t>(bytes_.back()); }
  bool is(std::uint8_t character) const { return isCharacter() && code() == character; }
  const std::string& bytes() const { return bytes_; }

  friend bool operator==(const KeyText&, const KeyText&) = default;

 private:
  explicit KeyText(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string bytes_;
};

// Letters A to Z become a to z; every other byte, code page 437 letters with
// diacritics included, stays as it is.
std::string lowerCase(std::string_view text);
KeyText lowerCase(const KeyText& key);

}  // namespace tunlin
