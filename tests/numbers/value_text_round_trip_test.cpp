// tunlin writes value texts, and tunlin-curve reads them back with the same
// number reader: a single's text holds seven significant digits, the curve
// file's step range line two 32-bit integers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "numbers/number_reader.h"
#include "numbers/value_text.h"

namespace tunlin {
namespace {

float singleOfBits(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

std::string bitsText(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", std::bit_cast<std::uint32_t>(value));
  return text;
}

// The text as the curve file's reader reads it: into a double.
double readBack(const std::string& text) {
  const NumberRead read = readNumberItem(text, 0, NumberWidth::doublePrecision);
  EXPECT_FALSE(read.fault.has_value()) << text;
  EXPECT_EQ(read.next, text.size()) << text;
  return std::get<double>(read.value);
}

// Half a unit in the seventh significant digit of `value`, which a tie
// (2052.3125 written as 2052.313) reaches exactly; a billionth more for the
// rounding of the read and of this bound itself.
double halfSeventhDigit(float value) {
  const double magnitude = std::fabs(static_cast<double>(value));
  return 0.5 * std::pow(10.0, std::floor(std::log10(magnitude)) - 6) * (1 + 1e-9);
}

void expectRoundTrip(float value) {
  SCOPED_TRACE(bitsText(value));
  const std::string text = formatSingle(value);
  const double read = readBack(text);
  // Text, number, text: the same text, through the single a table holds.
  EXPECT_EQ(formatSingle(static_cast<float>(read)), text);
  // Number, text, number: the same to the seven digits the text holds.
  if (value == 0.0F) {
    EXPECT_EQ(read, 0.0) << text;
  } else {
    EXPECT_LE(std::fabs(read - static_cast<double>(value)), halfSeventhDigit(value)) << text;
  }
}

TEST(ValueTextRoundTrip, SinglesAtTheirBoundaries) {
  // clang-format off
  const std::vector<std::uint32_t> patterns = {
      0x00000000, 0x80000000,              // zero and negative zero
      0x00000001, 0x00000002,              // the smallest subnormals
      0x007FFFFF, 0x00800000,              // the largest subnormal, the smallest normal
      0x7F7FFFFF, 0x7F7FFFFE, 0xFF7FFFFF,  // the largest, the one below, the most negative
      0x3F7FFFFF, 0x3F800000, 0x3F800001,  // each side of 1
      0x38D1B717,                          // 9.9999997E-05, whose eighth digit carries: .0001
      0x4B18967F, 0x4B189680,              // 9999999 in plain form, 10000000 with an exponent
      0x4B7FFFFF, 0x4B800000, 0x4B800001,  // each side of 2^24, the end of whole singles
      0x4996B43C, 0x4996B444,              // 1234567.5 and 1234568.5: ties in the 8th digit
      0x33D6BF94, 0x33D6BF95, 0x33D6BF96,  // each side of .0000001, the smallest plain form
      0x358637BD,                          // 1E-06
      0x45CE8000, 0xC5CE8000,              // 6608 and -6608, whole kHz
  };
  // clang-format on
  for (const std::uint32_t bits : patterns) expectRoundTrip(singleOfBits(bits));
}

// Every 65537th pattern of the finite singles, of both signs: all exponents,
// mantissas spread over their range.
TEST(ValueTextRoundTrip, SinglesAcrossTheRange) {
  for (std::uint64_t bits = 0; bits <= 0x7F7FFFFF; bits += 0x10001) {
    for (const std::uint32_t sign : {0x00000000U, 0x80000000U}) {
      expectRoundTrip(singleOfBits(static_cast<std::uint32_t>(bits) | sign));
      if (HasFailure()) return;
    }
  }
}

TEST(ValueTextRoundTrip, IntegersOfTheStepRangeLine) {
  const std::vector<std::int32_t> values = {
      0,
      1,
      -1,
      9'999'999,
      -9'999'999,
      32767,
      -32768,
      65535,
      -65536,
      std::numeric_limits<std::int32_t>::max(),
      std::numeric_limits<std::int32_t>::min(),
  };
  for (const std::int32_t value : values) {
    SCOPED_TRACE(value);
    const std::string text = formatInteger32(value);
    const NumberRead read = readNumberItem(text, 0, NumberWidth::integer32);
    ASSERT_FALSE(read.fault.has_value());
    EXPECT_EQ(std::get<std::int32_t>(read.value), value);
    EXPECT_EQ(formatInteger32(std::get<std::int32_t>(read.value)), text);
  }
}

}  // namespace
}  // namespace tunlin
