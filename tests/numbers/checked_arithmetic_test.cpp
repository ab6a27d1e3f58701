#include "numbers/checked_arithmetic.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>

#include "support/console_fixture.h"

namespace tunlin {
namespace {

using testing::faultOf;
using testing::runUntilEnd;

struct FaultCase {
  const char* name;
  std::function<void()> operation;
  std::uint16_t fault;  // 0: no fault
};

TEST(CheckedArithmetic, ConditionsMapToTheirFaults) {
  const Extended zero(0.0L);
  const Extended huge(0x1p16000L);
  const FaultCase cases[] = {
      {"non-zero over zero", [&] { (void)(Extended(1.0L) / zero); }, 11},
      {"negative over zero", [&] { (void)(Extended(-3.0L) / zero); }, 11},
      {"0/0 is invalid, not a division by zero", [&] { (void)(zero / zero); }, 6},
      {"product leaves the extended range", [&] { (void)(huge * huge); }, 6},
      {"sum leaves the extended range", [&] { (void)(Extended(LDBL_MAX) + Extended(LDBL_MAX)); },
       6},
      {"underflow passes", [&] { (void)(Extended(0x1p-16000L) * Extended(0x1p-16000L)); }, 0},
      {"root of a negative", [&] { (void)squareRoot(Extended(-1.0L)); }, 5},
      {"root of zero", [&] { (void)squareRoot(zero); }, 0},
      {"negative base, broken exponent", [&] { (void)power(Extended(-8.0L), Extended(0.5L)); }, 5},
      {"negative base, whole exponent", [&] { (void)power(Extended(-2.0L), Extended(3.0L)); }, 0},
      {"negative base, exponent of 2^64", [&] { (void)power(Extended(-2.0L), Extended(0x1p64L)); },
       5},
      {"zero to a negative power", [&] { (void)power(zero, Extended(-1.0L)); }, 5},
      {"power too large", [&] { (void)power(Extended(10.0L), Extended(5000.0L)); }, 6},
      {"store beyond double", [&] { (void)storeDouble(Extended(1e309L)); }, 6},
      {"store of the largest double", [&] { (void)storeDouble(Extended(DBL_MAX)); }, 0},
      {"store beyond single", [&] { (void)storeSingle(Extended(1e39L)); }, 6},
      {"store of the largest single", [&] { (void)storeSingle(Extended(FLT_MAX)); }, 0},
      {"store rounding to the largest single",
       [&] { (void)storeSingle(Extended(0x1p128L - 0x1p104L)); }, 0},
      {"store rounding past the largest single",
       [&] { (void)storeSingle(Extended(0x1p128L - 0x1p103L)); }, 6},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::Outcome outcome = runUntilEnd(c.operation);
    EXPECT_EQ(outcome.ended, c.fault != 0);
    if (outcome.ended) {
      EXPECT_EQ(outcome.end.kind, EndKind::fault);
      EXPECT_EQ(outcome.end.faultNumber, c.fault);
    }
  }
}

TEST(CheckedArithmetic, PowersFollowTheirDefinitions) {
  EXPECT_EQ(power(Extended(-2.0L), Extended(3.0L)).value(), -8.0L);
  EXPECT_EQ(power(Extended(-2.0L), Extended(2.0L)).value(), 4.0L);
  EXPECT_EQ(power(Extended(0.0L), Extended(0.0L)).value(), 1.0L);
  EXPECT_EQ(power(Extended(0.0L), Extended(2.5L)).value(), 0.0L);
  EXPECT_EQ(power(Extended(2.0L), Extended(-1.0L)).value(), 0.5L);
}

TEST(CheckedArithmetic, ExtendedPrecisionKeepsWhatDoubleWouldLose) {
  // 2^64 + 1 needs a 65-bit significand: gone in extended, but 2^63 + 1 stays.
  const Extended big(0x1p63L);
  EXPECT_EQ((big + Extended(1.0L) - big).value(), 1.0L);
}

TEST(CheckedArithmetic, AProductLeavingThe32BitRangeOverflows) {
  EXPECT_EQ(multiply32(2147483, 1000), 2147483000);
  EXPECT_EQ(multiply32(-2147483, 1000), -2147483000);
  EXPECT_EQ(multiply32(-2147483647, -1), 2147483647);
  EXPECT_EQ(faultOf([] { multiply32(2147484, 1000); }), 6);   // 2147484000
  EXPECT_EQ(faultOf([] { multiply32(-2147484, 1000); }), 6);  // -2147484000
  EXPECT_EQ(faultOf([] { multiply32(-2147483647 - 1, -1); }), 6);
}

TEST(WrappingIntegers, WrapInsteadOfOverflowing) {
  EXPECT_EQ(wrappingSubtract16(545, 0), 545);
  EXPECT_EQ(wrappingSubtract16(-32768, 1), 32767);
  EXPECT_EQ(wrappingSubtract16(0, -32768), -32768);
  EXPECT_EQ(wrappingAdd16(32767, 1), -32768);
  EXPECT_EQ(wrappingAdd16(-50, -32768), 32718);
}

}  // namespace
}  // namespace tunlin
