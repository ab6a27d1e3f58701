#pragma once

#include <string>
#include <string_view>

namespace tunlin::curve {

// Text from a file, quoted for a message on a terminal: bytes that are not
// printable ASCII become \xNN, and a long text is cut short with "...".
std::string quotedText(std::string_view text);

// The shortest text that reads back as `value`, e.g. "7074.5", "1e+20".
std::string numberText(double value);

// `value` with that many decimals, as a C locale prints it: "7074.500".
std::string fixedText(double value, int decimals);

// The steps a curve file holds, "-9999999 to 9999999".
std::string stepRangeText();

// "NAME:LINE: " to start a message about one line of a file.
std::string linePrefix(std::string_view name, int line);

}  // namespace tunlin::curve
