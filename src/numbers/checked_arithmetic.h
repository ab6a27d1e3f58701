#pragma once

#include <cstdint>

namespace tunlin {

// A value of the extended floating-point format (64-bit significand) in which
// the program evaluates its formulas. Every operation checks its result the
// way the arithmetic unit's enabled exceptions would: division of a non-zero
// value by zero is fault 11, an invalid operation or an overflow is fault 6,
// and the domain errors of the square root and the power are fault 5. No
// infinity or NaN ever leaves this unit. Underflow and inexact results pass.
class Extended {
 public:
  constexpr Extended() = default;
  constexpr Extended(long double value)
      : value_(value) {}  // NOLINT: implicit, so that a formula reads as arithmetic
  constexpr long double value() const { return value_; }

  friend Extended operator+(Extended a, Extended b);
  friend Extended operator-(Extended a, Extended b);
  friend Extended operator*(Extended a, Extended b);
  friend Extended operator/(Extended a, Extended b);

 private:
  long double value_ = 0.0L;
};

// x to the power y with the general power function.
Extended power(Extended x, Extended y);
Extended squareRoot(Extended x);
Extended floorOf(Extended x);

// Stores into the narrower formats, rounding to nearest; a value that does
// not fit is fault 6.
double storeDouble(Extended x);
float storeSingle(Extended x);

// A 32-bit product; one that leaves the 32-bit range is fault 6, as an
// overflow of the floating-point unit is.
std::int32_t multiply32(std::int32_t a, std::int32_t b);

// The wrapping integer arithmetic of the program's own logic, done in
// unsigned types so that it never overflows.
std::int16_t wrappingSubtract16(std::int16_t a, std::int16_t b);
std::int16_t wrappingAdd16(std::int16_t a, std::int16_t b);

}  // namespace tunlin
