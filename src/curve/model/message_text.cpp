#include "curve/model/message_text.h"

#include <array>
#include <charconv>

#include "tuning/curve_file_format.h"

namespace tunlin::curve {
namespace {
// Enough to recognise a line; a whole binary file would drown the message.
constexpr std::size_t kQuotedLimit = 60;
}  // namespace

std::string quotedText(std::string_view text) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  std::string quoted = "'";
  for (std::size_t i = 0; i < text.size() && i < kQuotedLimit; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7f) {
      quoted += static_cast<char>(byte);
    } else {
      quoted += "\\x";
      quoted += kHexDigits[byte >> 4];
      quoted += kHexDigits[byte & 0xf];
    }
  }
  if (text.size() > kQuotedLimit) quoted += "...";
  quoted += '\'';
  return quoted;
}

std::string numberText(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::string fixedText(double value, int decimals) {
  // Room for the largest double's 309 digits and the decimals.
  std::array<char, 400> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, decimals);
  return std::string(buffer.data(), result.ptr);
}

std::string linePrefix(std::string_view name, int line) {
  return std::string(name) + ':' + std::to_string(line) + ": ";
}

std::string stepRangeText() {
  return std::to_string(-kCurveFileLargestStep) + " to " + std::to_string(kCurveFileLargestStep);
}

}  // namespace tunlin::curve
