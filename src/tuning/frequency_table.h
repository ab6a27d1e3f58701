#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "tuning/tuning_parameters.h"

namespace tunlin {

inline constexpr int kTableSlots = 1500;
// Rows count from 1; slot 0 is never used.
inline constexpr int kMaxTableRows = kTableSlots - 1;
// The counting loop fills at most this many rows; the end row follows it.
inline constexpr int kMaxLoopRows = kMaxTableRows - 1;

// The curve as a table: the resonant frequency at every stepsJump-th step.
struct FrequencyTable {
  std::int16_t rowCount = 0;
  // The counting loop met the capacity: the rows between the last loop row
  // and the end row are missing.
  bool cut = false;
  std::array<float, kTableSlots> freqColumn{};  // whole kHz
  std::array<float, kTableSlots> stepColumn{};  // step positions
};

// The parts of the filling that can fail, each announced before it runs so
// that a caller can name the place of a fault.
enum class TableStep { loopRows, endRow };
using TableStepHook = std::function<void(TableStep)>;

// Fills the table with the resonant frequency at every stepsJump-th step
// from the position of maximum capacitance on, and adds the end row at the
// position of minimum capacitance. Needs the derived fields of the
// parameters; an arithmetic fault ends the run (RunEnded).
void fillFrequencyTable(const TuningParameters& parameters, FrequencyTable& table,
                        const TableStepHook& beforeStep = {});

// The jump of the smallest size, signed for the direction of the steps, that
// gives the parameters' step range a table that is not cut; nothing when no
// 16-bit jump does.
std::optional<std::int16_t> uncutJump(const TuningParameters& parameters);

}  // namespace tunlin
