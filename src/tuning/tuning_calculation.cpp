#include "tuning/tuning_calculation.h"

#include "faults/run_end.h"
#include "numbers/checked_arithmetic.h"

namespace tunlin {
namespace {

// 1/(4 pi^2). Like every power of the formulas it goes through `power`, not
// a product or a division, so that a bad operand gets the power function's
// fault (5 for a zero base with a negative exponent, not a division's 11).
Extended inverseFourPiSquared(double pi) {
  return power(power(Extended(2.0L), Extended(2.0L)) * power(Extended(pi), Extended(2.0L)),
               Extended(-1.0L));
}

// The frequency in Hz, a 32-bit product: wrapped, a frequency of 2147484 kHz
// or more gave a meaningless curve reported as a success.
Extended hertz(std::int32_t kiloHertz) {
  return Extended(static_cast<long double>(multiply32(kiloHertz, 1000)));
}

void announce(const TuningStepHook& beforeStep, TuningStep step) {
  if (beforeStep) beforeStep(step);
}

}  // namespace

void computeTuning(TuningParameters& p, const TuningStepHook& beforeStep) {
  if (p.freqLowKHz == 0 && p.cmaxPF == 0.0) endRun();

  announce(beforeStep, TuningStep::inductance);
  const Extended lowSquared = power(hertz(p.freqLowKHz), Extended(2.0L));
  p.inductance = storeDouble(inverseFourPiSquared(p.piValue) /
                             (lowSquared * Extended(p.cmaxPF) * Extended(kPico)));

  if (p.freqHighKHz == 0) endRun();

  announce(beforeStep, TuningStep::minimumCapacitance);
  const Extended highSquared = power(hertz(p.freqHighKHz), Extended(2.0L));
  p.cminPF = storeDouble(inverseFourPiSquared(p.piValue) / (highSquared * Extended(p.inductance)) *
                         Extended(kTera));

  const std::int16_t stepRange = wrappingSubtract16(p.stepsHigh, p.stepsMin);
  if (stepRange == 0) endRun();

  announce(beforeStep, TuningStep::capacitancePerStep);
  p.deltaCPF = storeDouble((Extended(p.cmaxPF) - Extended(p.cminPF)) / Extended(stepRange));
}

}  // namespace tunlin
