#pragma once

#include <cstdint>
#include <optional>

namespace tunlin {

// The table's counting loop over the step s, with the rules of a counted
// loop whose bounds are fixed on entry: s starts at stepsHigh and moves by
// -stepsJump in 16 bits (wrapping); with a negative move it runs while s is
// at least stepsMin, with a zero or positive one while s is at most stepsMin.
class StepCount {
 public:
  StepCount(std::int16_t stepsMin, std::int16_t stepsHigh, std::int16_t stepsJump);

  bool running() const { return move_ < 0 ? value_ >= limit_ : value_ <= limit_; }
  std::int16_t value() const { return value_; }
  void advance();

 private:
  std::int16_t limit_;
  std::int16_t move_;
  std::int16_t value_;
};

// The jump of the smallest size, signed for the direction from stepsHigh
// towards stepsMin, whose count ends within `passes` passes (as it counts,
// wrapping included); nothing when no 16-bit jump does.
std::optional<std::int16_t> smallestJumpWithin(std::int16_t stepsMin, std::int16_t stepsHigh,
                                               int passes);

}  // namespace tunlin
