#include "numbers/value_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace tunlin {
namespace {

// How one floating-point kind is shown.
struct FloatForm {
  int digitLimit;
  char exponentLetter;
};

constexpr FloatForm kSingleForm{7, 'E'};
constexpr FloatForm kDoubleForm{16, 'D'};
constexpr int kSignificandDigits = 16;

// A positive magnitude as digits × 10^exponent: no leading or trailing zero
// digit.
struct DecimalValue {
  std::string digits;
  int exponent = 0;
};

// The sign position, then the magnitude. Built by appending: g++ 12 takes a
// string inserted before another for an overlapping copy (-Wrestrict).
std::string signedText(bool negative, std::string_view magnitude) {
  std::string text(1, negative ? '-' : ' ');
  text.append(magnitude);
  return text;
}

std::string integerText(bool negative, std::uint32_t magnitude) {
  std::array<char, 10> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude);
  return signedText(negative, std::string_view(digits.data(), result.ptr));
}

void dropTrailingZeros(DecimalValue& value) {
  while (value.digits.size() > 1 && value.digits.back() == '0') {
    value.digits.pop_back();
    ++value.exponent;
  }
}

// The magnitude rounded to 16 significant digits. The scientific form with 15
// digits after the point rounds exactly in decimal, not in binary.
DecimalValue roundToSignificand(double magnitude) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                    std::chars_format::scientific, kSignificandDigits - 1);
  const std::string_view written(text.data(), static_cast<std::size_t>(result.ptr - text.data()));
  // written reads d.ddddddddddddddde±xx[x]
  const std::size_t exponentMark = written.find('e');
  DecimalValue value;
  value.digits.push_back(written[0]);
  value.digits.append(written.substr(2, exponentMark - 2));
  int pointExponent = 0;
  for (const char digit : written.substr(exponentMark + 2)) {
    pointExponent = pointExponent * 10 + (digit - '0');
  }
  if (written[exponentMark + 1] == '-') pointExponent = -pointExponent;
  value.exponent = pointExponent - (kSignificandDigits - 1);
  dropTrailingZeros(value);
  return value;
}

// Keeps the first `limit` digits; only the first dropped digit decides, and a
// carry out of the first digit gives the next power of ten.
void reduceToDigitLimit(DecimalValue& value, int limit) {
  const auto kept = static_cast<std::size_t>(limit);
  if (value.digits.size() <= kept) return;
  const bool raise = value.digits[kept] >= '5';
  value.exponent += static_cast<int>(value.digits.size() - kept);
  value.digits.resize(kept);
  if (raise) {
    std::size_t position = kept;
    while (position > 0 && value.digits[position - 1] == '9') {
      value.digits[--position] = '0';
    }
    if (position == 0) {
      value.digits.assign(1, '1');
      value.exponent += limit;
    } else {
      ++value.digits[position - 1];
    }
  }
  dropTrailingZeros(value);
}

std::string plainForm(const DecimalValue& value) {
  const int length = static_cast<int>(value.digits.size());
  const int beforePoint = value.exponent + length;
  std::string text;
  if (beforePoint <= 0) {
    text.assign(1, '.');
    text.append(static_cast<std::size_t>(-beforePoint), '0');
    text.append(value.digits);
  } else if (beforePoint < length) {
    const auto split = static_cast<std::size_t>(beforePoint);
    text.assign(value.digits, 0, split);
    text += '.';
    text.append(value.digits, split);
  } else {
    text.assign(value.digits);
    text.append(static_cast<std::size_t>(beforePoint - length), '0');
  }
  return text;
}

std::string exponentForm(const DecimalValue& value, char exponentLetter) {
  std::string text(1, value.digits[0]);
  if (value.digits.size() > 1) {
    text += '.';
    text.append(value.digits, 1);
  }
  const int powerOfTen = value.exponent + static_cast<int>(value.digits.size()) - 1;
  text += exponentLetter;
  text += powerOfTen < 0 ? '-' : '+';
  const int magnitude = std::abs(powerOfTen);
  if (magnitude < 10) text += '0';
  text += std::to_string(magnitude);
  return text;
}

// Both kinds pass through here; a single arrives widened, which is exact.
std::string floatText(double value, FloatForm form) {
  if (value == 0.0) return " 0";
  const bool negative = std::signbit(value);
  // Arithmetic faults end the run before such a value could be printed.
  if (std::isnan(value)) return " NAN";
  if (std::isinf(value)) return signedText(negative, "INF");

  DecimalValue decimal = roundToSignificand(std::fabs(value));
  reduceToDigitLimit(decimal, form.digitLimit);
  const int length = static_cast<int>(decimal.digits.size());
  const bool plain =
      std::abs(decimal.exponent) <= form.digitLimit && decimal.exponent + length <= form.digitLimit;
  return signedText(negative,
                    plain ? plainForm(decimal) : exponentForm(decimal, form.exponentLetter));
}

}  // namespace

std::string formatInteger16(std::int16_t value) {
  return formatInteger32(value);
}

std::string formatInteger32(std::int32_t value) {
  // Negated in unsigned arithmetic so that the most negative value needs no
  // signed overflow.
  const auto bits = static_cast<std::uint32_t>(value);
  return value < 0 ? integerText(true, 0u - bits) : integerText(false, bits);
}

std::string formatSingle(float value) {
  return floatText(static_cast<double>(value), kSingleForm);
}

std::string formatDouble(double value) {
  return floatText(value, kDoubleForm);
}

}  // namespace tunlin
