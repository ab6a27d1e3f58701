#include "curve/curve_test_data.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/text_helpers.h"
#include "support/tuning_defaults.h"
#include "tuning/curve_file_format.h"
#include "tuning/frequency_table.h"

namespace tunlin::curve::testing {

double idealLoopKHz(double step, double firstStep, double firstKHz, double lastStep,
                    double lastKHz) {
  const long double first = 1.0L / (static_cast<long double>(firstKHz) * firstKHz);
  const long double last = 1.0L / (static_cast<long double>(lastKHz) * lastKHz);
  const long double share = (static_cast<long double>(step) - firstStep) / (lastStep - firstStep);
  return static_cast<double>(1.0L / std::sqrt(first + share * (last - first)));
}

std::vector<CurvePoint> IdealLoop::pointsAt(const std::vector<double>& steps) const {
  std::vector<CurvePoint> points;
  for (const double step : steps) points.push_back({step, at(step)});
  return points;
}

std::vector<MeasuredPoint> measured(const std::vector<CurvePoint>& points) {
  std::vector<MeasuredPoint> out;
  int line = 0;
  for (const CurvePoint& point : points) {
    out.push_back({static_cast<std::int32_t>(point.step), point.frequencyKHz, ++line});
  }
  return out;
}

TunlinCurveFile tunlinCurveFile(std::int16_t first, std::int16_t second, std::int16_t jump) {
  TuningParameters p = tunlin::testing::defaultParameters();
  p.stepsMin = first;
  p.stepsHigh = second;
  p.stepsJump = jump;
  computeTuning(p);
  FrequencyTable table;
  fillFrequencyTable(p, table);
  return {curveFileText(p.stepsMin, p.stepsHigh, table), table.rowCount};
}

}  // namespace tunlin::curve::testing
