#include "curve/input/message_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "tuning/curve_file_format.h"

namespace tunlin::curve {
namespace {
// Enough to recognise a line; a whole binary file would drown the message.
// Counted as shown, so that a quoted text fits a line of its own.
constexpr std::size_t kQuotedLimit = 60;
}  // namespace

std::string quotedText(std::string_view text) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  std::string quoted = "'";
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool printable = byte >= 0x20 && byte < 0x7f;
    if (quoted.size() - 1 + (printable ? 1 : 4) > kQuotedLimit) break;
    if (printable) {
      quoted += static_cast<char>(byte);
    } else {
      quoted += "\\x";
      quoted += kHexDigits[byte >> 4];
      quoted += kHexDigits[byte & 0xf];
    }
  }
  if (i < text.size()) quoted += "...";
  quoted += '\'';
  return quoted;
}

namespace {

constexpr int kSignificantDigits = 7;
// The decimal exponents written in fixed form: 0.001 up to below 10^7. From
// 10^7 a fixed form would show more digits than the seven that are
// significant (a reading of 7.1e11 Hz is 7.1e+08 kHz, not 710000000 kHz);
// below 0.001 and from 10^9 the exponent form is the rule anyway.
constexpr int kLowestFixedExponent = -3;
constexpr int kHighestFixedExponent = 6;

// A decimal text without the zeros that end its fraction, nor a point left
// bare by them.
std::string withoutTrailingZeros(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

std::string numberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  if (value == 0) return "0";
  // Rounded to the significant digits first, so that the exponent is the
  // rounded number's (9.9999999e8 is 1e+09).
  std::array<char, 32> scientific{};
  const auto rounded = std::to_chars(scientific.data(), scientific.data() + scientific.size(),
                                     value, std::chars_format::scientific, kSignificantDigits - 1);
  const std::string_view text(scientific.data(),
                              static_cast<std::size_t>(rounded.ptr - scientific.data()));
  const std::size_t e = text.find('e');
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
  if (exponent < kLowestFixedExponent || exponent > kHighestFixedExponent) {
    return withoutTrailingZeros(std::string(text.substr(0, e))) + std::string(text.substr(e));
  }
  // The rounded value in fixed form: no digit beyond the significant ones.
  double roundedValue = value;
  std::from_chars(text.data(), text.data() + text.size(), roundedValue);
  const int decimals = std::max(0, kSignificantDigits - 1 - exponent);
  return withoutTrailingZeros(fixedText(roundedValue, decimals));
}

std::string quantityText(double value, std::string_view unit) {
  return numberText(value) + " " + std::string(unit);
}

std::string secondsText(std::chrono::milliseconds duration) {
  return quantityText(static_cast<double>(duration.count()) / 1000, "s");
}

std::string fixedText(double value, int decimals) {
  // Room for a sign, the largest double's 309 digits, the point and every
  // decimal asked for: never cut.
  std::string text(312 + static_cast<std::size_t>(std::max(decimals, 0)), '\0');
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                    std::chars_format::fixed, std::max(decimals, 0));
  text.resize(static_cast<std::size_t>(result.ptr - text.data()));
  return text;
}

std::string countText(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string linePrefix(std::string_view name, int line) {
  return std::string(name) + ':' + std::to_string(line) + ": ";
}

namespace {

// A message's blanks are spaces: the file text it quotes shows a tab as \x09.
bool isSpace(char c) {
  return c == ' ';
}

// Where a line may break: the runs of blanks outside quoted file text. A
// quote opens after a blank (or at the start) and closes before a blank, a
// colon, a comma, a semicolon or the end.
std::vector<std::pair<std::size_t, std::size_t>> breakRuns(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'' && !quoted && (i == 0 || isSpace(text[i - 1]))) {
      quoted = true;
    } else if (c == '\'' && quoted &&
               (i + 1 == text.size() ||
                std::string_view(" :,;)").find(text[i + 1]) != std::string_view::npos)) {
      quoted = false;
    } else if (isSpace(c) && !quoted) {
      std::size_t end = i;
      while (end < text.size() && isSpace(text[end])) ++end;
      runs.emplace_back(i, end);
      i = end - 1;
    }
  }
  return runs;
}

}  // namespace

std::string wrappedText(std::string_view text, std::size_t startColumn, std::size_t indent,
                        std::size_t width) {
  // Blanks at the ends are no part of the words.
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  std::size_t lead = 0;
  while (lead < text.size() && isSpace(text[lead])) ++lead;
  text.remove_prefix(lead);
  std::string wrapped;
  std::size_t column = startColumn;
  std::size_t lineStart = 0;  // in `text`, of the line being laid
  std::size_t lastBreak = std::string_view::npos;
  std::size_t lastBreakEnd = 0;
  const auto breakAt = [&](std::size_t from, std::size_t to) {
    wrapped.append(text.substr(lineStart, from - lineStart));
    wrapped += '\n';
    wrapped.append(indent, ' ');
    lineStart = to;
    column = indent;
  };
  for (const auto& [from, to] : breakRuns(text)) {
    // The word before this run, and what the line holds up to its end.
    const std::size_t lineEnd = column + (from - lineStart);
    if (lineEnd > width && lastBreak != std::string_view::npos && lastBreak >= lineStart) {
      breakAt(lastBreak, lastBreakEnd);
    }
    lastBreak = from;
    lastBreakEnd = to;
  }
  if (column + (text.size() - lineStart) > width && lastBreak != std::string_view::npos &&
      lastBreak >= lineStart) {
    breakAt(lastBreak, lastBreakEnd);
  }
  wrapped.append(text.substr(lineStart));
  return wrapped + '\n';
}

std::string withinLineWidth(std::string_view text) {
  std::string fitted;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    if (line.size() <= kLineWidth) {
      fitted.append(line);
      fitted += '\n';
    } else {
      std::size_t lead = 0;
      while (lead < line.size() && isSpace(line[lead])) ++lead;
      fitted.append(lead, ' ');
      fitted += wrappedText(line, lead, lead + 2);
    }
    start = end + 1;
  }
  return fitted;
}

std::string stepRangeText() {
  return std::to_string(-kCurveFileLargestStep) + " to " + std::to_string(kCurveFileLargestStep);
}

}  // namespace tunlin::curve
