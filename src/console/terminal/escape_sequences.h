#pragma once

#include <string_view>

// Every control sequence the program sends to a terminal, named once. The
// numbers of cursor positions and colours are built where they are used, from
// kControlSequenceIntroducer.
namespace tunlin::escape {

inline constexpr std::string_view kControlSequenceIntroducer = "\x1b[";

// One column to the left, on every terminal (the renderer's shortest move
// back; the echo of a typed line on a terminal without cursor control).
inline constexpr char kBackspace = '\x08';
// At the top of the scroll region: its rows move down one, a blank row
// comes in at the top.
inline constexpr std::string_view kReverseIndex = "\x1bM";

// The terminal holds the picture back until the end mark, so that a frame
// never shows half drawn (terminals without the mode ignore both).
inline constexpr std::string_view kBeginSynchronizedUpdate = "\x1b[?2026h";
inline constexpr std::string_view kEndSynchronizedUpdate = "\x1b[?2026l";

inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";

// Scrolling confined to the model's window, rows 1 to 24; the reset gives the
// whole screen back (and homes the cursor).
inline constexpr std::string_view kWindowScrollRegion = "\x1b[1;24r";
inline constexpr std::string_view kWholeScreenScrollRegion = "\x1b[r";

inline constexpr std::string_view kDefaultColours = "\x1b[0m";
inline constexpr std::string_view kCursorHome = "\x1b[H";
inline constexpr std::string_view kClearScreen = "\x1b[2J";
inline constexpr std::string_view kEraseToLineEnd = "\x1b[K";

// Below everything: the bottom row (a row number past the screen is taken as
// its last), then the start of a fresh line under it.
inline constexpr std::string_view kFreshLineBelowBottom = "\x1b[999H\r\n";

// Cursor shapes by DECSCUSR, which most terminal emulators know: the
// terminal's own shape, a steady underline (overwrite), a steady block
// (insert).
inline constexpr std::string_view kCursorShapeDefault = "\x1b[0 q";
inline constexpr std::string_view kCursorShapeUnderline = "\x1b[4 q";
inline constexpr std::string_view kCursorShapeBlock = "\x1b[2 q";
// The Linux virtual console's own forms (it takes DECSCUSR for its LEDs):
// its default, an underline, a lower half block.
inline constexpr std::string_view kLinuxCursorDefault = "\x1b[?0c";
inline constexpr std::string_view kLinuxCursorUnderline = "\x1b[?2c";
inline constexpr std::string_view kLinuxCursorLowerHalf = "\x1b[?4c";

}  // namespace tunlin::escape
