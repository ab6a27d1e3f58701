#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "curve/input/points_file.h"
#include "curve/model/curve_model.h"
#include "curve/model/model_table.h"

namespace tunlin::curve {

// How many points came up, down, and with no direction.
struct Travels {
  std::size_t up = 0;
  std::size_t down = 0;
  std::size_t unknown = 0;
};

Travels travelsOf(std::span<const MeasuredPoint> measured);

// The points of one direction.
std::vector<MeasuredPoint> pointsOfTravel(std::span<const MeasuredPoint> measured, Travel travel);

// The backlash of the drive: at each point's frequency within the range both
// directions' curves cover, the step of the other direction's curve there
// minus the point's own, signed down minus up.
struct Backlash {
  ModelRequest model;      // each direction's curve made by
  std::size_t points = 0;  // compared
  double medianSteps = 0.0;
  double lowerQuartileSteps = 0.0;
  double upperQuartileSteps = 0.0;
  double middleKHz = 0.0;  // of the range both cover
  double offsetKHz = 0.0;  // what the median makes there, from the slope
};

// Whether points came both up and down: the backlash can be measured.
bool cameBothWays(const Travels& travels);

// Each direction's curve made by the model from its own points; no value
// where either direction has fewer than two steps, makes no curve, or the
// two share no frequency.
std::optional<Backlash> backlashOf(std::span<const MeasuredPoint> measured,
                                   const ModelRequest& model);

}  // namespace tunlin::curve
