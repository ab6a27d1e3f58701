#include "numbers/value_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

namespace tunlin {
namespace {

using Value = std::variant<std::int16_t, std::int32_t, float, double>;

struct ValueTextCase {
  Value value;
  std::string_view expected;
};

std::string valueText(const Value& value) {
  struct Formatter {
    std::string operator()(std::int16_t v) const { return formatInteger16(v); }
    std::string operator()(std::int32_t v) const { return formatInteger32(v); }
    std::string operator()(float v) const { return formatSingle(v); }
    std::string operator()(double v) const { return formatDouble(v); }
  };
  return std::visit(Formatter{}, value);
}

constexpr std::string_view kKindNames[] = {"16-bit", "32-bit", "single", "double"};

using I16 = std::int16_t;
using I32 = std::int32_t;

// clang-format off
const ValueTextCase kValueTextCases[] = {
    // Integers: the sign position, then every digit.
    {I16{0},                    " 0"},
    {I16{120},                  " 120"},
    {I16{-7},                   "-7"},
    {I16{32767},                " 32767"},
    {I16{-32768},               "-32768"},      // its magnitude does not fit in 16 bits
    {I32{3304},                 " 3304"},
    {I32{2147483647},           " 2147483647"},
    {I32{-2147483647 - 1},      "-2147483648"}, // its magnitude does not fit in 32 bits

    // Zero, with either sign.
    {0.0f,                      " 0"},
    {-0.0f,                     " 0"},
    {0.0,                       " 0"},
    {-0.0,                      " 0"},

    // Plain form: whole numbers, fractions without a 0 before the point.
    {120.0,                     " 120"},
    {40.5,                      " 40.5"},
    {19.3,                      " 19.3"},       // the double lies above 19.3 beyond 16 digits
    {3.141592653589793,         " 3.141592653589793"},
    {0.05,                      " .05"},
    {-0.05,                     "-.05"},
    {6083.0f,                   " 6083"},
    {-1.5f,                     "-1.5"},
    {0.1f,                      " .1"},         // the single is 0.100000001490116...
    {0.1,                       " .1"},

    // Rounding to 7 digits for a single, 16 for a double.
    {2.0f / 3.0f,               " .6666667"},
    {2.0 / 3.0,                 " .6666666666666666"},
    {1234.5678f,                " 1234.568"},   // held as 1234.5677490234375
    {1234567.5f,                " 1234568"},    // the 8th digit 5 raises the 7th
    {1234568.5f,                " 1234569"},    // a tie goes up, not to the even digit
    {0.99999997f,               " .9999999"},   // held as 0.99999994039...: the 8th digit is 4

    // Carry out of the first digit: the next power of ten.
    {0.000099999996f,           " .0001"},      // held as 9.999999747...E-05
    {1E+99,                     " 1D+99"},      // held as 9.9999999999999997E+98

    // The largest whole numbers in plain form, and the next powers of ten.
    {9999999.0f,                " 9999999"},
    {10000000.0f,               " 1E+07"},
    {16777216.0f,               " 1.677722E+07"},  // needs eight digits before the point
    {1000000000000000.0,        " 1000000000000000"},
    {9999999999999998.0,        " 9999999999999998"},
    {10000000000000000.0,       " 1D+16"},
    {1E+23,                     " 9.999999999999999D+22"},  // the nearest double lies below

    // The smallest values in plain form, and the next smaller ones.
    {0.0000001f,                " .0000001"},
    {0.00000001f,               " 1E-08"},
    {0.00000012f,               " 1.2E-07"},    // would need eight digits after the point
    {-0.00000001f,              "-1E-08"},
    {0.0000000000000001,        " .0000000000000001"},
    {0.00000000000000015,       " 1.5D-16"},

    // Exponents: at least two digits, three from 100 on.
    {1E-300,                    " 1D-300"},
    {1E+100,                    " 1D+100"},
    {1E-17,                     " 1D-17"},
    {std::numeric_limits<float>::max(),          " 3.402823E+38"},
    {std::numeric_limits<float>::denorm_min(),   " 1.401298E-45"},
    {-std::numeric_limits<double>::max(),        "-1.797693134862316D+308"},  // the longest text
    {std::numeric_limits<double>::denorm_min(),  " 4.940656458412465D-324"},
};
// clang-format on

TEST(ValueTextTest, FormsEveryKindOfValue) {
  for (const ValueTextCase& row : kValueTextCases) {
    SCOPED_TRACE(std::string(kKindNames[row.value.index()]) + " expected \"" +
                 std::string(row.expected) + "\"");
    EXPECT_EQ(valueText(row.value), row.expected);
  }
}

}  // namespace
}  // namespace tunlin
