#pragma once

namespace tunlin::curve {

// How the resonant frequency goes as the step rises; both are common.
enum class Direction { rising, falling };

// One point a curve is made from or passes through.
struct CurvePoint {
  double step = 0.0;
  double frequencyKHz = 0.0;
};

}  // namespace tunlin::curve
