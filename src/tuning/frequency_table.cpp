#include "tuning/frequency_table.h"

#include "numbers/checked_arithmetic.h"
#include "tuning/step_count.h"

namespace tunlin {
namespace {

// f = 1 / (sqrt(product) * pi * 2), held in single precision.
float resonance(Extended capacitanceProduct, double pi) {
  return storeSingle(Extended(1.0L) /
                     (squareRoot(capacitanceProduct) * Extended(pi) * Extended(2.0L)));
}

float wholeKiloHertz(float f) {
  return storeSingle(floorOf(Extended(f) * Extended(kMicro) + Extended(0.5L)));
}

void announce(const TableStepHook& beforeStep, TableStep step) {
  if (beforeStep) beforeStep(step);
}

}  // namespace

void fillFrequencyTable(const TuningParameters& p, FrequencyTable& table,
                        const TableStepHook& beforeStep) {
  table.rowCount = 0;
  table.cut = false;
  StepCount count(p.stepsMin, p.stepsHigh, p.stepsJump);

  announce(beforeStep, TableStep::loopRows);
  while (count.running()) {
    // A zero jump, or a limit the counter only passes by wrapping, would
    // loop for ever; the table's capacity ends those loops too.
    if (table.rowCount == kMaxLoopRows) {
      table.cut = true;
      break;
    }
    const std::int16_t s = count.value();
    const int row = ++table.rowCount;
    const Extended offset(static_cast<long double>(wrappingSubtract16(s, p.stepsMin)));
    const float f = resonance((offset * Extended(p.deltaCPF) + Extended(p.cminPF)) *
                                  Extended(p.inductance) * Extended(kPicoMicro),
                              p.piValue);
    table.stepColumn[row] =
        static_cast<float>(wrappingAdd16(wrappingSubtract16(p.stepsHigh, s), p.stepsMin));
    table.freqColumn[row] = wholeKiloHertz(f);
    count.advance();
  }

  if (table.cut || p.stepsMin != count.value()) {
    announce(beforeStep, TableStep::endRow);
    const int row = ++table.rowCount;
    const float f =
        resonance(Extended(p.inductance) * Extended(kMicro) * Extended(p.cminPF) * Extended(kPico),
                  p.piValue);
    table.stepColumn[row] = static_cast<float>(p.stepsHigh);
    table.freqColumn[row] = wholeKiloHertz(f);
  }
}

std::optional<std::int16_t> uncutJump(const TuningParameters& parameters) {
  return smallestJumpWithin(parameters.stepsMin, parameters.stepsHigh, kMaxLoopRows);
}

}  // namespace tunlin
