#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tunlin::curve {

// Text from a file, quoted for a message on a terminal: bytes that are not
// printable ASCII become \xNN, and a text of more than 60 columns so shown
// is cut short with "...".
std::string quotedText(std::string_view text);

// A number as every message writes it, whole and never cut: at most 7
// significant digits, without trailing zeros, in exponent form outside 0.001
// to 10^9 ("7074.5", "145000", "0.136", "7.1e+10", "1e+308", "inf").
std::string numberText(double value);

// A number with its unit: "7074.5 kHz", "1e+308 Hz".
std::string quantityText(double value, std::string_view unit);

// Seconds as a message says them: "10 s", "0.5 s".
std::string secondsText(std::chrono::milliseconds duration);

// `value` with that many decimals, as a C locale prints it: "7074.500".
std::string fixedText(double value, int decimals);

// The steps a curve file holds, "-9999999 to 9999999".
std::string stepRangeText();

// A count with its noun: "1 point", "3 points".
std::string countText(std::int64_t count, std::string_view one, std::string_view many);

// "NAME:LINE: " to start a message about one line of a file.
std::string linePrefix(std::string_view name, int line);

// The width every line of text the program prints for a reader keeps
// within: an 80-column terminal.
inline constexpr std::size_t kLineWidth = 80;

// One line of text broken into lines of at most `width` columns, at a run of
// blanks outside a quoted file text ('...' as quotedText makes it): the first
// line goes on from column `startColumn`, the others are indented by
// `indent` blanks; each ends in LF. A word too long for a line stands alone.
std::string wrappedText(std::string_view text, std::size_t startColumn, std::size_t indent,
                        std::size_t width = kLineWidth);

// Every line of `text` within kLineWidth: a wider one is wrapped, its
// further lines indented two blanks more than it. A line that fits is kept
// as it is.
std::string withinLineWidth(std::string_view text);

}  // namespace tunlin::curve
