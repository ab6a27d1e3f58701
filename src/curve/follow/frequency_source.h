#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tunlin::curve {

// One try to read the radio: its frequency in Hz, a number it answered that
// is no frequency, or why there is no answer.
struct FrequencyReading {
  static FrequencyReading of(double hz) { return {hz, std::nullopt, {}}; }
  // Below 0 or not finite.
  static FrequencyReading notAFrequency(double value) { return {std::nullopt, value, {}}; }
  static FrequencyReading failed(std::string reason) {
    return {std::nullopt, std::nullopt, std::move(reason)};
  }

  std::optional<double> hz;
  std::optional<double> notAFrequencyValue;
  std::string failure;
};

// Where following gets the radio's frequency from: the rig through Hamlib,
// or a script in the tests.
class FrequencySource {
 public:
  virtual ~FrequencySource() = default;
  virtual FrequencyReading read() = 0;
};

}  // namespace tunlin::curve
