#include "curve/curve_test_data.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "curve/input/curve_error.h"
#include "curve/model/model_choice.h"
#include "curve/model/point_set.h"
#include "curve/model/whole_step.h"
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

double LoopLaw::kHzAt(double step) const {
  constexpr double kInductance = 10e-6;
  const double farads = capacitance(step / lastStep) * 1e-12;
  return 1.0 / (2 * std::numbers::pi * std::sqrt(kInductance * farads)) / 1000;
}

double LoopLaw::stepOf(double kHz) const {
  double low = 0.0;
  double high = lastStep;
  const bool falling = kHzAt(high) < kHzAt(low);
  for (int i = 0; i < 200; ++i) {
    const double middle = (low + high) / 2;
    if ((kHzAt(middle) > kHz) == falling) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return (low + high) / 2;
}

std::vector<GeneratedLoop> generatedLoops() {
  std::vector<GeneratedLoop> loops;
  const auto add = [&loops](std::string name, const LoopLaw& law, const std::vector<double>& steps,
                            double kHzNoise, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, kHzNoise);
    GeneratedLoop loop{std::move(name), {}};
    for (const double step : steps) {
      const double off = kHzNoise > 0.0 ? noise(random) : 0.0;
      loop.points.push_back({static_cast<std::int32_t>(std::lround(step)), law.kHzAt(step) + off,
                             static_cast<int>(loop.points.size()) + 2});
    }
    loops.push_back(std::move(loop));
  };
  // Capacitance rising as the step to the power 1.6, 30 even points, a kHz of
  // scatter.
  const LoopLaw power{20000, [](double x) { return 25 + 275 * std::pow(x, 1.6); }};
  std::vector<double> even;
  for (int i = 0; i < 30; ++i) even.push_back(20000.0 * i / 29);
  add("power law, 30 points", power, even, 1.0, 7);
  // Rotor plates meshing (slow at both ends), 24 uneven points, scattered.
  const LoopLaw rotor{9000,
                      [](double x) { return 40 + 160 * (1 - std::cos(std::numbers::pi * x)) / 2; }};
  std::mt19937 spacing(9);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  std::vector<double> uneven = {0.0, 9000.0};
  for (int i = 0; i < 22; ++i) uneven.push_back(9000 * share(spacing));
  std::sort(uneven.begin(), uneven.end());
  add("rotor plates, 24 uneven points", rotor, uneven, 0.5, 11);
  // Five band edges of a loop whose capacitance is not linear in the step.
  const LoopLaw bands{6000, [](double x) { return 15 + 320 * std::pow(x, 1.3); }};
  std::vector<double> edges;
  for (const double kHz : {28000.0, 21000.0, 14000.0, 10100.0, 7000.0}) {
    edges.push_back(bands.stepOf(kHz));
  }
  add("five band edges", bands, edges, 0.0, 0);
  return loops;
}

LookupFigures lookupFigures(const std::vector<MeasuredPoint>& lines, const ModelRequest& request) {
  const auto [lowest, highest] = std::minmax_element(
      lines.begin(), lines.end(),
      [](const MeasuredPoint& a, const MeasuredPoint& b) { return a.step < b.step; });
  const std::int32_t first = lowest->step;
  const std::int32_t last = highest->step;
  double modelSquares = 0.0;
  double linearSquares = 0.0;
  LookupFigures figures;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].step == first || lines[k].step == last) continue;
    std::vector<MeasuredPoint> rest = lines;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(k));
    const std::vector<CurvePoint> points = curvePoints(makePointSet(rest, "reduced.csv"));
    const auto stepOf = [&](const ModelRequest& asked) -> std::optional<double> {
      const FittedCurve curve = chooseCurve(asked, points).curve;
      const double kHz = lines[k].frequencyKHz;
      if (!(kHz >= curve.lowestFrequency() && kHz <= curve.highestFrequency())) return std::nullopt;
      return static_cast<double>(nearestWholeStep(curve.stepFor(kHz)) - lines[k].step);
    };
    const std::optional<double> model = stepOf(request);
    const std::optional<double> linear = stepOf(ModelRequest{false, ModelKind::linear});
    if (!model || !linear) continue;
    modelSquares += *model * *model;
    linearSquares += *linear * *linear;
    ++figures.count;
  }
  figures.modelRms = std::sqrt(modelSquares / static_cast<double>(figures.count));
  figures.linearRms = std::sqrt(linearSquares / static_cast<double>(figures.count));
  return figures;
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
