#include "numbers/checked_arithmetic.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "faults/run_end.h"

namespace tunlin {
namespace {

// A finite operation whose result is not finite overflowed (an infinite
// operand cannot arise: nothing infinite leaves this unit).
Extended checkedResult(long double result) {
  if (std::isnan(result)) raiseFault(Fault::overflow);
  if (std::isinf(result)) raiseFault(Fault::overflow);
  return Extended(result);
}

bool isWhole(long double y) {
  return std::floor(y) == y;
}

}  // namespace

Extended operator+(Extended a, Extended b) {
  return checkedResult(a.value_ + b.value_);
}
Extended operator-(Extended a, Extended b) {
  return checkedResult(a.value_ - b.value_);
}
Extended operator*(Extended a, Extended b) {
  return checkedResult(a.value_ * b.value_);
}

Extended operator/(Extended a, Extended b) {
  if (b.value_ == 0.0L) {
    // 0/0 is an invalid operation; anything else over zero divides by zero.
    raiseFault(a.value_ == 0.0L ? Fault::overflow : Fault::divisionByZero);
  }
  return checkedResult(a.value_ / b.value_);
}

Extended power(Extended x, Extended y) {
  const long double base = x.value();
  const long double exponent = y.value();
  if (base < 0.0L && (!isWhole(exponent) || std::fabs(exponent) >= 0x1p64L)) {
    raiseFault(Fault::illegalFunctionCall);
  }
  if (base == 0.0L && exponent < 0.0L) raiseFault(Fault::illegalFunctionCall);
  if (exponent == 0.0L) return Extended(1.0L);
  return checkedResult(std::pow(base, exponent));
}

Extended squareRoot(Extended x) {
  if (x.value() < 0.0L) raiseFault(Fault::illegalFunctionCall);
  return Extended(std::sqrt(x.value()));
}

Extended floorOf(Extended x) {
  return Extended(std::floor(x.value()));
}

// The smallest magnitudes that round to infinity when stored: the largest
// finite value plus half a unit in its last place.
constexpr long double kDoubleOverflow = 0x1p1024L - 0x1p970L;
constexpr long double kSingleOverflow = 0x1p128L - 0x1p103L;

double storeDouble(Extended x) {
  if (std::fabs(x.value()) >= kDoubleOverflow) raiseFault(Fault::overflow);
  return static_cast<double>(x.value());
}

float storeSingle(Extended x) {
  if (std::fabs(x.value()) >= kSingleOverflow) raiseFault(Fault::overflow);
  return static_cast<float>(x.value());
}

std::int32_t multiply32(std::int32_t a, std::int32_t b) {
  const std::int64_t product = std::int64_t{a} * b;
  if (product < std::numeric_limits<std::int32_t>::min() ||
      product > std::numeric_limits<std::int32_t>::max()) {
    raiseFault(Fault::overflow);
  }
  return static_cast<std::int32_t>(product);
}

std::int16_t wrappingSubtract16(std::int16_t a, std::int16_t b) {
  const auto difference =
      static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) - static_cast<std::uint16_t>(b));
  return static_cast<std::int16_t>(difference);
}

std::int16_t wrappingAdd16(std::int16_t a, std::int16_t b) {
  const auto sum =
      static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) + static_cast<std::uint16_t>(b));
  return static_cast<std::int16_t>(sum);
}

}  // namespace tunlin
