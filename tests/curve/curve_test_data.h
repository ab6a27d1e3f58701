#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "curve/input/points_file.h"
#include "curve/model/curve_point.h"
#include "curve/model/model_table.h"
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

// A loop of 10 uH whose capacitance in pF is `capacitance(x)` at the share x
// (0 to 1) of the steps 0 to `lastStep`: its frequency in kHz at a step.
struct LoopLaw {
  double lastStep;
  double (*capacitance)(double x);
  double kHzAt(double step) const;
  // The step where the loop resonates at `kHz`, by bisection.
  double stepOf(double kHz) const;
};

// The loops the default model is measured on in the tests, made before it
// was measured on them: capacitance not linear in the step, scatter, and a
// handful of band edges. Each as a points file's measured points.
struct GeneratedLoop {
  std::string name;
  std::vector<MeasuredPoint> points;
};
std::vector<GeneratedLoop> generatedLoops();

// The figures the default model is judged by, as a user meets them: each
// line of the points whose step is neither the lowest nor the highest left
// out, the whole step the program gives for its frequency from the rest
// (`step KHZ --points REDUCED`) against its own step; none where either
// model's curve refuses the frequency. The RMS in steps of a model's and of
// straight lines in f, through the same reduced points.
struct LookupFigures {
  double modelRms = 0.0;
  double linearRms = 0.0;
  std::size_t count = 0;
  double ratio() const { return modelRms / linearRms; }
};
LookupFigures lookupFigures(const std::vector<MeasuredPoint>& lines, const ModelRequest& request);

// The curve file tunlin writes for these steps and this jump with its
// default frequencies, and the number of its rows.
struct TunlinCurveFile {
  std::string text;
  int rows = 0;
};
TunlinCurveFile tunlinCurveFile(std::int16_t first, std::int16_t second, std::int16_t jump);

}  // namespace tunlin::curve::testing
