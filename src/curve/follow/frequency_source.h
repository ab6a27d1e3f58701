#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tunlin::curve {

// One try to read the radio: its frequency in Hz, or why there is none.
struct FrequencyReading {
  static FrequencyReading of(double hz) { return {hz, {}}; }
  static FrequencyReading failed(std::string reason) { return {std::nullopt, std::move(reason)}; }

  std::optional<double> hz;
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
