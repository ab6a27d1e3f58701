#pragma once

#include <cstdint>

namespace tunlin {

// The 16 colours of the PC text screen by their numbers. A foreground of 16
// to 31 is the colour 16 lower, blinking; backgrounds are 0 to 7.
namespace pc_colour {
inline constexpr std::int16_t kBlack = 0;
inline constexpr std::int16_t kBlue = 1;
inline constexpr std::int16_t kGreen = 2;
inline constexpr std::int16_t kCyan = 3;
inline constexpr std::int16_t kRed = 4;
inline constexpr std::int16_t kMagenta = 5;
inline constexpr std::int16_t kBrown = 6;
inline constexpr std::int16_t kLightGrey = 7;
inline constexpr std::int16_t kDarkGrey = 8;
inline constexpr std::int16_t kLightBlue = 9;
inline constexpr std::int16_t kLightGreen = 10;
inline constexpr std::int16_t kLightCyan = 11;
inline constexpr std::int16_t kLightRed = 12;
inline constexpr std::int16_t kLightMagenta = 13;
inline constexpr std::int16_t kYellow = 14;
inline constexpr std::int16_t kBrightWhite = 15;
inline constexpr std::int16_t kFirstBlinking = 16;
inline constexpr std::int16_t kLastForeground = 31;
}  // namespace pc_colour

// A cell's attribute byte as the PC holds it: the foreground in bits 0 to 3,
// the background in bits 4 to 6, blinking in bit 7.
namespace pc_attribute {
inline constexpr std::uint8_t kBlinkBit = 0x80;

constexpr std::uint8_t pack(int foreground, int background) {
  const int blink = foreground >= pc_colour::kFirstBlinking ? kBlinkBit : 0;
  return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) | blink);
}
constexpr int foregroundOf(std::uint8_t attribute) {
  return attribute & 0x0F;
}
constexpr int backgroundOf(std::uint8_t attribute) {
  return (attribute >> 4) & 0x07;
}
constexpr bool blinks(std::uint8_t attribute) {
  return (attribute & kBlinkBit) != 0;
}

// Light grey on black, the screen's colours at the start.
inline constexpr std::uint8_t kDefault = pack(pc_colour::kLightGrey, pc_colour::kBlack);
}  // namespace pc_attribute

}  // namespace tunlin
