#include "tuning/step_count.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "numbers/checked_arithmetic.h"

namespace tunlin {
namespace {

bool endsWithin(std::int16_t stepsMin, std::int16_t stepsHigh, std::int16_t stepsJump, int passes) {
  StepCount count(stepsMin, stepsHigh, stepsJump);
  for (int pass = 0; pass < passes && count.running(); ++pass) count.advance();
  return !count.running();
}

}  // namespace

StepCount::StepCount(std::int16_t stepsMin, std::int16_t stepsHigh, std::int16_t stepsJump)
    : limit_(stepsMin), move_(wrappingSubtract16(0, stepsJump)), value_(stepsHigh) {}

void StepCount::advance() {
  value_ = wrappingAdd16(value_, move_);
}

std::optional<std::int16_t> smallestJumpWithin(std::int16_t stepsMin, std::int16_t stepsHigh,
                                               int passes) {
  // A positive jump counts down to stepsMin, a negative one up to it; -32768
  // counts down too, so that only the downward count has a jump of 32768.
  const bool downward = stepsHigh > stepsMin;
  const int largest = downward ? 32768 : 32767;
  // No 16-bit value lies beyond the lowest or the highest: such a count
  // never ends.
  if (stepsMin == (downward ? std::numeric_limits<std::int16_t>::min()
                            : std::numeric_limits<std::int16_t>::max())) {
    return std::nullopt;
  }
  // The count can only end by passing stepsMin (a wrap lands far beyond it),
  // so `passes` jumps must cover the range and one step more.
  const int range = std::abs(int{stepsHigh} - int{stepsMin});
  const int smallest = std::max(1, (range + passes) / std::max(1, passes));
  for (int size = smallest; size <= largest; ++size) {
    const auto jump = static_cast<std::int16_t>(downward ? size : -size);
    if (endsWithin(stepsMin, stepsHigh, jump, passes)) return jump;
  }
  return std::nullopt;
}

}  // namespace tunlin
