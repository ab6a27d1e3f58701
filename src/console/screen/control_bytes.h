#pragma once

#include <cstdint>

namespace tunlin {

// The control bytes that act on the text screen (and on its redirected
// text), by name.
namespace control_byte {
inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kHome = 11;
inline constexpr std::uint8_t kFormFeed = 12;
inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kCursorRight = 28;
inline constexpr std::uint8_t kCursorLeft = 29;
inline constexpr std::uint8_t kCursorUp = 30;
inline constexpr std::uint8_t kCursorDown = 31;
}  // namespace control_byte

// Tab stops stand every 8 columns, on the screen and in the typed line.
inline constexpr int kTabWidth = 8;

}  // namespace tunlin
