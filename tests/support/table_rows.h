#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>

#include "tuning/frequency_table.h"

namespace tunlin::testing {

// A table of these rows, (kHz, step) each, as a writer receives it.
inline FrequencyTable tableOf(std::initializer_list<std::pair<float, float>> rows) {
  FrequencyTable table;
  for (const auto& [kHz, step] : rows) {
    ++table.rowCount;
    table.freqColumn[static_cast<std::size_t>(table.rowCount)] = kHz;
    table.stepColumn[static_cast<std::size_t>(table.rowCount)] = step;
  }
  return table;
}

}  // namespace tunlin::testing
