#include "numbers/number_reader.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace tunlin {
namespace {

constexpr int kSignificantDigits = 18;
constexpr int kExponentDigitsLimit = 32767;
constexpr std::uint32_t kLargest16BitPattern = 0xFFFF;

// Blanks around a number.
bool isOuterBlank(int byte) {
  return byte == ' ' || byte == '\t' || byte == '\n';
}
// Blanks inside a decimal number: the carriage return is skipped there as well.
bool isInnerBlank(int byte) {
  return isOuterBlank(byte) || byte == '\r';
}

bool isDecimalDigit(int byte) {
  return byte >= '0' && byte <= '9';
}
bool isExponentLetter(int byte) {
  return byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd';
}
bool isTypeMark(int byte) {
  return byte == '%' || byte == '&' || byte == '!' || byte == '#';
}

// The value of a digit in `base` (8 or 16), or -1 when the byte is none.
int radixDigitValue(int byte, unsigned base) {
  if (byte >= '0' && byte <= '9') {
    const int value = byte - '0';
    return static_cast<unsigned>(value) < base ? value : -1;
  }
  if (base == 16 && byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (base == 16 && byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

// A read position in the typed text; any index and any byte are safe.
class TextCursor {
 public:
  TextCursor(std::string_view text, std::size_t index)
      : text_(text), index_(std::min(index, text.size())) {}

  // The byte under the cursor as 0 to 255, or -1 at the end of the text.
  int peek() const {
    return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1;
  }
  void advance() {
    if (index_ < text_.size()) ++index_;
  }
  template <typename Predicate>
  void skip(Predicate isSkipped) {
    while (isSkipped(peek())) advance();
  }
  std::size_t index() const { return index_; }

 private:
  std::string_view text_;
  std::size_t index_;
};

// A number as written, before it is fitted to a width: exactly
// ±significand × 10^exponent.
struct ScannedNumber {
  bool negative = false;
  std::uint64_t significand = 0;  // at most kSignificantDigits decimal digits
  std::int64_t exponent = 0;
  bool hasDigits = false;
  // Digits without point or exponent: the form the type marks % and & require.
  bool wholeForm = true;
};

// The first 18 significant digits and the power of ten they are scaled by.
class SignificandBuilder {
 public:
  void addDigit(int digit, bool afterPoint) {
    if (significantDigits_ >= kSignificantDigits) {
      // Later digits only move the point.
      if (!afterPoint) ++scale_;
      return;
    }
    if (afterPoint) --scale_;
    if (significand_ == 0 && digit == 0) return;  // a leading zero is not significant
    significand_ = significand_ * 10 + static_cast<std::uint64_t>(digit);
    ++significantDigits_;
  }
  std::uint64_t significand() const { return significand_; }
  std::int64_t scale() const { return scale_; }

 private:
  std::uint64_t significand_ = 0;
  int significantDigits_ = 0;
  std::int64_t scale_ = 0;
};

// Sign, digits with at most one point, E or D exponent; blanks anywhere inside
// are passed over, also those after the number.
ScannedNumber scanDecimalNumber(TextCursor& cursor) {
  ScannedNumber number;
  const auto advancePastBlanks = [&cursor] {
    cursor.advance();
    cursor.skip(isInnerBlank);
  };
  cursor.skip(isInnerBlank);
  if (cursor.peek() == '+' || cursor.peek() == '-') {
    number.negative = cursor.peek() == '-';
    advancePastBlanks();
  }

  SignificandBuilder builder;
  bool afterPoint = false;
  for (;;) {
    const int byte = cursor.peek();
    if (isDecimalDigit(byte)) {
      number.hasDigits = true;
      builder.addDigit(byte - '0', afterPoint);
    } else if (byte == '.' && !afterPoint) {
      afterPoint = true;
      number.wholeForm = false;
    } else {
      break;
    }
    advancePastBlanks();
  }

  int exponentDigits = 0;
  bool exponentNegative = false;
  if (isExponentLetter(cursor.peek())) {
    number.wholeForm = false;
    advancePastBlanks();
    if (cursor.peek() == '+' || cursor.peek() == '-') {
      exponentNegative = cursor.peek() == '-';
      advancePastBlanks();
    }
    while (isDecimalDigit(cursor.peek())) {
      exponentDigits = std::min(exponentDigits * 10 + (cursor.peek() - '0'), kExponentDigitsLimit);
      advancePastBlanks();
    }
  }

  number.significand = builder.significand();
  number.exponent = builder.scale() + (exponentNegative ? -exponentDigits : exponentDigits);
  return number;
}

// &H, &O and & digits as an unsigned value; more than 32 bits keep the low 32.
struct RadixDigits {
  std::uint32_t value = 0;
  bool hasDigits = false;
};

RadixDigits scanRadixDigits(TextCursor& cursor) {
  cursor.advance();  // the &
  unsigned base = 8;
  if (cursor.peek() == 'H' || cursor.peek() == 'h') {
    base = 16;
    cursor.advance();
  } else if (cursor.peek() == 'O' || cursor.peek() == 'o') {
    cursor.advance();
  }
  RadixDigits digits;
  for (int digit = radixDigitValue(cursor.peek(), base); digit >= 0;
       digit = radixDigitValue(cursor.peek(), base)) {
    digits.value = digits.value * base + static_cast<std::uint32_t>(digit);
    digits.hasDigits = true;
    cursor.advance();
  }
  return digits;
}

// The digits as a two's complement number: 16 bits up to 65535 unless the
// type mark & asks for 32, 32 bits above.
ScannedNumber radixNumber(RadixDigits digits, bool longMark) {
  std::int64_t value = digits.value;
  if (digits.value <= kLargest16BitPattern && !longMark) {
    if (value > std::numeric_limits<std::int16_t>::max()) value -= std::int64_t{1} << 16;
  } else if (value > std::numeric_limits<std::int32_t>::max()) {
    value -= std::int64_t{1} << 32;
  }
  ScannedNumber number;
  number.negative = value < 0;
  number.significand = static_cast<std::uint64_t>(value < 0 ? -value : value);
  number.hasDigits = digits.hasDigits;
  return number;
}

std::uint64_t powerOfTen(std::int64_t exponent) {
  std::uint64_t power = 1;
  for (std::int64_t i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// The magnitude rounded to a whole number, a half to the even neighbour; no
// value when it passes 2^32, which no integer width holds.
std::optional<std::uint64_t> roundedMagnitude(const ScannedNumber& number) {
  constexpr std::uint64_t kCap = std::uint64_t{1} << 32;
  std::uint64_t magnitude = number.significand;
  if (magnitude == 0) return 0;
  if (number.exponent >= 0) {
    for (std::int64_t i = 0; i < number.exponent; ++i) {
      if (magnitude > kCap / 10) return std::nullopt;
      magnitude *= 10;
    }
    if (magnitude > kCap) return std::nullopt;
    return magnitude;
  }
  // The significand is below 10^18: scaled further down it stays under 0.1.
  if (number.exponent < -kSignificantDigits) return 0;
  const std::uint64_t divisor = powerOfTen(-number.exponent);
  std::uint64_t quotient = magnitude / divisor;
  const std::uint64_t twiceRemainder = (magnitude % divisor) * 2;
  if (twiceRemainder > divisor || (twiceRemainder == divisor && quotient % 2 == 1)) ++quotient;
  if (quotient > kCap) return std::nullopt;
  return quotient;
}

// The number rounded to a whole number within [minimum, maximum].
std::optional<std::int64_t> wholeValueWithin(const ScannedNumber& number, std::int64_t minimum,
                                             std::int64_t maximum) {
  const std::optional<std::uint64_t> magnitude = roundedMagnitude(number);
  if (!magnitude) return std::nullopt;
  const auto signedMagnitude = static_cast<std::int64_t>(*magnitude);
  const std::int64_t value = number.negative ? -signedMagnitude : signedMagnitude;
  if (value < minimum || value > maximum) return std::nullopt;
  return value;
}

int decimalDigitCount(std::uint64_t value) {
  int count = 1;
  while (value >= 10) {
    value /= 10;
    ++count;
  }
  return count;
}

// The number rounded to the nearest double; no value when its magnitude
// reaches the largest double.
std::optional<double> doubleValue(const ScannedNumber& number) {
  if (number.significand == 0) return 0.0;
  // The power of ten of the leading digit settles the values far outside the
  // double range and keeps the exponent of the text below short.
  const std::int64_t leadingPower = number.exponent + decimalDigitCount(number.significand) - 1;
  // 10^309 passes the largest double; below 10^-330 lies far under half the
  // smallest one (about 4.9E-324), which rounds to 0.
  constexpr std::int64_t kAboveLargest = std::numeric_limits<double>::max_exponent10 + 1;
  constexpr std::int64_t kBelowSmallest = -330;
  if (leadingPower >= kAboveLargest) return std::nullopt;
  if (leadingPower < kBelowSmallest) return 0.0;

  // Correct rounding from the exact decimal form.
  const std::string text =
      std::to_string(number.significand) + 'e' + std::to_string(number.exponent);
  double magnitude = 0.0;
  if (std::from_chars(text.data(), text.data() + text.size(), magnitude).ec ==
      std::errc::result_out_of_range) {
    if (leadingPower < 0) return 0.0;  // below half the smallest double
    return std::nullopt;
  }
  if (magnitude >= std::numeric_limits<double>::max()) return std::nullopt;
  return number.negative && magnitude != 0.0 ? -magnitude : magnitude;
}

template <typename Integer>
std::optional<NumberValue> integerValue(const ScannedNumber& number) {
  const std::optional<std::int64_t> value = wholeValueWithin(
      number, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max());
  if (!value) return std::nullopt;
  return NumberValue(static_cast<Integer>(*value));
}

// The type marks % and & accept only digits without point or exponent, within
// their range.
std::optional<Fault> typeMarkFault(const ScannedNumber& number, int mark) {
  if (mark != '%' && mark != '&') return std::nullopt;
  if (!number.hasDigits || !number.wholeForm) return Fault::typeMismatch;
  const bool fits = mark == '%' ? integerValue<std::int16_t>(number).has_value()
                                : integerValue<std::int32_t>(number).has_value();
  return fits ? std::nullopt : std::optional<Fault>(Fault::typeMismatch);
}

std::optional<NumberValue> fitToWidth(const ScannedNumber& number, NumberWidth width) {
  switch (width) {
    case NumberWidth::integer16:
      return integerValue<std::int16_t>(number);
    case NumberWidth::integer32:
      return integerValue<std::int32_t>(number);
    case NumberWidth::doublePrecision:
      if (const std::optional<double> value = doubleValue(number)) return NumberValue(*value);
      return std::nullopt;
  }
  return std::nullopt;
}

NumberValue zeroOf(NumberWidth width) {
  switch (width) {
    case NumberWidth::integer16:
      return std::int16_t{0};
    case NumberWidth::integer32:
      return std::int32_t{0};
    case NumberWidth::doublePrecision:
      return 0.0;
  }
  return 0.0;
}

}  // namespace

NumberRead readNumberItem(std::string_view text, std::size_t start, NumberWidth width) {
  TextCursor cursor(text, start);
  cursor.skip(isOuterBlank);

  ScannedNumber number;
  int mark = -1;
  if (cursor.peek() == '&') {
    // No blanks inside a radix number, nor before its type mark.
    const RadixDigits digits = scanRadixDigits(cursor);
    if (isTypeMark(cursor.peek())) {
      mark = cursor.peek();
      cursor.advance();
    }
    number = radixNumber(digits, mark == '&');
  } else {
    number = scanDecimalNumber(cursor);
    if (isTypeMark(cursor.peek())) {
      mark = cursor.peek();
      cursor.advance();
    }
  }
  cursor.skip(isOuterBlank);

  NumberRead read;
  read.next = cursor.index();
  read.value = zeroOf(width);
  read.fault = typeMarkFault(number, mark);
  if (read.fault) return read;
  if (const std::optional<NumberValue> value = fitToWidth(number, width)) {
    read.value = *value;
  } else {
    read.fault = Fault::overflow;
  }
  return read;
}

}  // namespace tunlin
