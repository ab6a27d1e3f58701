#include "numbers/number_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace tunlin {
namespace {

constexpr NumberWidth k16 = NumberWidth::integer16;
constexpr NumberWidth k32 = NumberWidth::integer32;
constexpr NumberWidth kDouble = NumberWidth::doublePrecision;
constexpr Fault kOverflow = Fault::overflow;
constexpr Fault kMismatch = Fault::typeMismatch;
constexpr std::size_t kWholeText = std::string::npos;

NumberValue i16(int value) {
  return static_cast<std::int16_t>(value);
}
NumberValue i32(std::int64_t value) {
  return static_cast<std::int32_t>(value);
}
NumberValue dbl(double value) {
  return value;
}

// The value read, or the value fault.
using ReadOutcome = std::variant<NumberValue, Fault>;

struct ReadCase {
  std::string text;
  NumberWidth width;
  ReadOutcome outcome;
  // Where the reading leaves off; kWholeText: at the end of the text.
  std::size_t next = kWholeText;
};

const char* widthName(NumberWidth width) {
  switch (width) {
    case NumberWidth::integer16:
      return "integer16";
    case NumberWidth::integer32:
      return "integer32";
    case NumberWidth::doublePrecision:
      return "double";
  }
  return "?";
}

// The fault as its number, 0 for none, so that a failure prints readably.
int faultNumber(std::optional<Fault> fault) {
  return fault ? static_cast<int>(*fault) : 0;
}

// The same width and value; a double also with the same sign of zero.
bool sameValue(const NumberValue& actual, const NumberValue& expected) {
  if (actual.index() != expected.index()) return false;
  if (const double* value = std::get_if<double>(&actual)) {
    return std::bit_cast<std::uint64_t>(*value) ==
           std::bit_cast<std::uint64_t>(std::get<double>(expected));
  }
  return actual == expected;
}

void expectRead(const ReadCase& row) {
  SCOPED_TRACE(::testing::PrintToString(row.text) + " into " + widthName(row.width));
  const NumberRead read = readNumberItem(row.text, 0, row.width);
  if (const Fault* fault = std::get_if<Fault>(&row.outcome)) {
    EXPECT_EQ(faultNumber(read.fault), faultNumber(*fault));
  } else {
    EXPECT_EQ(faultNumber(read.fault), 0);
    EXPECT_PRED2(sameValue, read.value, std::get<NumberValue>(row.outcome));
  }
  EXPECT_EQ(read.next, row.next == kWholeText ? row.text.size() : row.next);
}

const double kSmallestDouble = std::numeric_limits<double>::denorm_min();

TEST(NumberReaderTest, ReadsEveryFormOfTheLineEntry) {
  const std::vector<ReadCase> rows = {
      // No digits at all: 0, without a fault.
      {"", k16, i16(0)},
      {"   ", k16, i16(0)},
      {" \t\n ", k32, i32(0)},
      {"+", k16, i16(0)},
      {"-", k16, i16(0)},
      {".", k16, i16(0)},
      {"E5", k16, i16(0)},
      {"-", kDouble, dbl(0.0)},  // not -0

      // Decimal forms; blanks inside are passed over.
      {"1 000", k16, i16(1000)},
      {"- 7", k16, i16(-7)},
      {"+5", k16, i16(5)},
      {"5E", k16, i16(5)},  // exponent letter without digits: exponent 0
      {"5E+", k16, i16(5)},
      {"1D2", k16, i16(100)},
      {"1e2", k16, i16(100)},
      {"1d2", k16, i16(100)},
      {"100E-2", k16, i16(1)},
      {".5", kDouble, dbl(0.5)},
      {"12.5", kDouble, dbl(12.5)},
      {"5.", kDouble, dbl(5.0)},
      {"1\t0\r0\n0", k16, i16(1000)},  // the carriage return counts as a blank inside
      {" 1 . 5 e - 2 ", kDouble, dbl(0.015)},
      {"000000000000000000000042", k16, i16(42)},  // leading zeros are not significant
      {"-0", kDouble, dbl(0.0)},
      {"-0.0E5", kDouble, dbl(0.0)},

      // Into 16 bits: half to even, then the range.
      {"32767", k16, i16(32767)},
      {"32768", k16, kOverflow},
      {"-32768", k16, i16(-32768)},
      {"-32769", k16, kOverflow},
      {"2.5", k16, i16(2)},
      {"3.5", k16, i16(4)},
      {"-2.5", k16, i16(-2)},
      {"0.5", k16, i16(0)},
      {"-0.5", k16, i16(0)},
      {"0.51", k16, i16(1)},
      {"2.49999", k16, i16(2)},
      {"32767.5", k16, kOverflow},  // rounds to 32768
      {"32767.49", k16, i16(32767)},
      {"-32768.5", k16, i16(-32768)},  // the even neighbour is still in range
      {"-32769.5", k16, kOverflow},
      {"1E10", k16, kOverflow},
      {"1E99999", k16, kOverflow},  // exponent digits beyond 32767
      {"1E-99999", k16, i16(0)},
      {"327.67E2", k16, i16(32767)},

      // Into 32 bits.
      {"2147483647", k32, i32(2147483647)},
      {"-2147483648", k32, i32(-2147483648LL)},
      {"2147483648", k32, kOverflow},
      {"-2147483649", k32, kOverflow},
      {"2147483646.5", k32, i32(2147483646)},
      {"2147483647.5", k32, kOverflow},  // rounds to the even 2147483648
      {"21474836470E-1", k32, i32(2147483647)},
      {"4294967296", k32, kOverflow},
      {"99999999999999999999", k32, kOverflow},

      // Only the first 18 significant digits make the value.
      {"2.50000000000000001", k16, i16(3)},   // the 18th digit lifts it past the half
      {"2.500000000000000001", k16, i16(2)},  // the 19th is dropped: an exact half
      {"1.00000000000000012", kDouble, dbl(1.0000000000000002)},
      // 1.00000000000000011 lies below the half way to the next double; the
      // dropped 2 would have lifted it above.
      {"1.000000000000000112", kDouble, dbl(1.0)},
      {std::string(400, '1') + "E-399", kDouble, dbl(1.11111111111111111)},
      {"0." + std::string(300, '0') + "5", kDouble, dbl(5e-301)},
      {"." + std::string(400, '0') + "1", kDouble, dbl(0.0)},
      {std::string(100000, '9'), kDouble, kOverflow},
      {std::string(100000, '9'), k16, kOverflow},

      // Into a double: rounded to nearest, the largest double is an overflow.
      {"1E308", kDouble, dbl(1e308)},
      {"1E309", kDouble, kOverflow},
      {"-1E309", kDouble, kOverflow},
      {"1.7976931348623157E+308", kDouble, kOverflow},  // the largest double itself
      {"1.797693134862315E+308", kDouble, dbl(1.797693134862315e308)},
      {"1E-400", kDouble, dbl(0.0)},
      {"-1E-400", kDouble, dbl(0.0)},
      {"1E-99999", kDouble, dbl(0.0)},
      {"2.2250738585072014E-308", kDouble, dbl(std::numeric_limits<double>::min())},
      {"4.9406564584124654E-324", kDouble, dbl(kSmallestDouble)},
      {"3E-324", kDouble, dbl(kSmallestDouble)},  // above half the smallest double
      {"2E-324", kDouble, dbl(0.0)},              // below it
      {"0.1", kDouble, dbl(0.1)},
      {"123456789012345678", kDouble, dbl(123456789012345678.0)},

      // Type marks.
      {"12%", k16, i16(12)},
      {"12#", k16, i16(12)},
      {"12!", kDouble, dbl(12.0)},
      {"12&", k32, i32(12)},
      {"12 %", k16, i16(12)},  // blanks before the mark of a decimal number
      {"-32768%", k16, i16(-32768)},
      {"40000&", k32, i32(40000)},
      {"40000&", k16, kOverflow},  // the mark holds it, the width does not
      {"1.5#", kDouble, dbl(1.5)},
      {"1.5%", k16, kMismatch},
      {"1.5%", kDouble, kMismatch},
      {"12.%", k16, kMismatch},
      {"1E2%", k16, kMismatch},
      {"1E2&", k32, kMismatch},
      {"32768%", k32, kMismatch},
      {"2147483648&", kDouble, kMismatch},
      {"%", k16, kMismatch},  // no digits
      {"-&", k16, kMismatch},

      // &H, &O and & numbers.
      {"&HFF", k16, i16(255)},
      {"&hff", k16, i16(255)},
      {"&HFFFF", k16, i16(-1)},
      {"&H8000", k16, i16(-32768)},
      {"&H7FFF", k16, i16(32767)},
      {"&HFFFF", kDouble, dbl(-1.0)},
      {"&O17", k16, i16(15)},
      {"&o17", k16, i16(15)},
      {"&17", k16, i16(15)},
      {"&HFFFF&", k32, i32(65535)},
      {"&HFFFF&", k16, kOverflow},
      {"&HFFFF#", k16, i16(-1)},
      {"&H10000", k32, i32(65536)},
      {"&H10000", k16, kOverflow},
      {"&HFFFFFFFF", k32, i32(-1)},
      {"&H80000000", k32, i32(-2147483648LL)},
      {"&H7FFFFFFF", k32, i32(2147483647)},
      {"&HFFFF8000%", k16, i16(-32768)},
      {"&HFF%", k16, i16(255)},
      {"&H10000%", k32, kMismatch},
      {"&H%", k16, kMismatch},
      {"&H", k16, i16(0)},
      {"&", k16, i16(0)},
      {"&H123456789", k32, i32(0x23456789)},  // beyond 32 bits: the low 32 bits, no fault

      // Where the number stops: `next` is the byte the line entry examines.
      {"12,5", k16, i16(12), 2},
      {"1,000", k16, i16(1), 1},
      {"12 , 5", k16, i16(12), 3},
      {"3304 KHz", k32, i32(3304), 5},
      {"1.2.3", kDouble, dbl(1.2), 3},
      {"5-3", k16, i16(5), 1},
      {"+-5", k16, i16(0), 1},
      {"1E2E3", k16, i16(100), 3},
      {"12%%", k16, i16(12), 3},
      {"12% \t", k16, i16(12), 5},
      {"12%\r", k16, i16(12), 3},  // after the number the carriage return is no blank
      {"12\r", k16, i16(12)},
      {"&18", k16, i16(1), 2},  // 8 is no octal digit
      {"&HFG", k16, i16(15), 3},
      {"&H5\r", k16, i16(5), 3},
      {"&HF F", k16, i16(15), 4},  // no blanks inside a radix number
      {"&HFF &", k16, i16(255), 5},

      // The value texts the program prints read back.
      {" 0", k16, i16(0)},
      {" 3304", k32, i32(3304)},
      {"-7", k16, i16(-7)},
      {" 3.141592653589793", kDouble, dbl(3.141592653589793)},
      {" .05", kDouble, dbl(0.05)},
      {" 1D+16", kDouble, dbl(1e16)},
      {" 1.5D-16", kDouble, dbl(1.5e-16)},
      {" 9.999999999999999D+22", kDouble, dbl(9.999999999999999e22)},
      {" 1E-08", kDouble, dbl(1e-8)},
      {" 1.677722E+07", kDouble, dbl(16777220.0)},
  };
  for (const ReadCase& row : rows) expectRead(row);
}

TEST(NumberReaderTest, ReadsFromTheStartIndexOn) {
  const std::string text = "12, -3 ,";
  const NumberRead first = readNumberItem(text, 0, k16);
  EXPECT_PRED2(sameValue, first.value, i16(12));
  EXPECT_EQ(first.next, 2u);
  const NumberRead second = readNumberItem(text, first.next + 1, k32);
  EXPECT_PRED2(sameValue, second.value, i32(-3));
  EXPECT_EQ(second.next, 7u);
  const NumberRead atEnd = readNumberItem(text, text.size(), kDouble);
  EXPECT_PRED2(sameValue, atEnd.value, dbl(0.0));
  EXPECT_EQ(atEnd.next, text.size());
}

// Decimal texts of up to 18 digits with the point anywhere and exponents across
// the whole double range read as the C library's strtod reads them.
TEST(NumberReaderTest, DoublesAreCorrectlyRoundedAcrossTheRange) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> digitCount(1, 18);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> exponent(-345, 310);
  for (int round = 0; round < 20000; ++round) {
    std::string digits;
    for (int count = digitCount(random); count > 0; --count) {
      digits += static_cast<char>('0' + digit(random));
    }
    const auto point = std::uniform_int_distribution<std::size_t>(0, digits.size())(random);
    const std::string text = digits.substr(0, point) + "." + digits.substr(point) + "D" +
                             std::to_string(exponent(random));
    std::string cText = text;
    cText[cText.find('D')] = 'e';
    const double expected = std::strtod(cText.c_str(), nullptr);
    const bool tooLarge = expected >= std::numeric_limits<double>::max();

    SCOPED_TRACE(text);
    const NumberRead read = readNumberItem(text, 0, kDouble);
    if (tooLarge) {
      EXPECT_EQ(faultNumber(read.fault), faultNumber(kOverflow));
    } else {
      EXPECT_EQ(faultNumber(read.fault), 0);
      EXPECT_PRED2(sameValue, read.value, dbl(expected));
    }
  }
}

}  // namespace
}  // namespace tunlin
