#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "curve/input/points_file.h"
#include "curve/model/curve_point.h"
#include "support/fixture_files.h"

namespace tunlin::curve::testing {

using tunlin::testing::dataFileText;
using tunlin::testing::sweepFileText;

// The shared real data sets, copied with their source lines.
inline const std::vector<std::string> kSharedDataFiles = {
    "hb9iiu_40m_detailed.csv", "hb9iiu_full_path.csv", "sh123_calpoints.csv"};

// An ideal loop, its capacitance changing by the same amount at every step:
// 1/f^2 runs linearly from 1/firstKHz^2 at firstStep to 1/lastKHz^2 at
// lastStep. Computed in long double, so that it is the truth to a double.
double idealLoopKHz(double step, double firstStep, double firstKHz, double lastStep,
                    double lastKHz);

struct IdealLoop {
  double firstStep;
  double firstKHz;
  double lastStep;
  double lastKHz;
  double at(double step) const {
    return idealLoopKHz(step, firstStep, firstKHz, lastStep, lastKHz);
  }
  // The loop at these steps, which must include both ends.
  std::vector<CurvePoint> pointsAt(const std::vector<double>& steps) const;
};

std::vector<MeasuredPoint> measured(const std::vector<CurvePoint>& points);

// The curve file tunlin writes for these steps and this jump with its
// default frequencies, and the number of its rows.
struct TunlinCurveFile {
  std::string text;
  int rows = 0;
};
TunlinCurveFile tunlinCurveFile(std::int16_t first, std::int16_t second, std::int16_t jump);

}  // namespace tunlin::curve::testing
