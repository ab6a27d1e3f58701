#pragma once

#include <optional>
#include <span>
#include <vector>

#include "curve/model/leave_one_out.h"

namespace tunlin::curve {

// The inner points' leave-one-out errors nearest a step that its band is
// found from (all of them where there are fewer): enough for a steady median.
inline constexpr std::size_t kBandPoints = 16;
// Their scale is the median of their sizes over that of a normal error's
// (0.6745 of its standard deviation), so that one glitch, or a few, do not
// widen the band; the band is this many such deviations: where the errors
// are normal, a new point falls within it about six times in seven, and the
// median error is nine twentieths of the band.
inline constexpr double kMedianOfNormal = 0.6745;
inline constexpr double kBandDeviations = 1.5;
// Half a kHz: a curve file's rows hold whole kHz.
inline constexpr double kRowRoundingKHz = 0.5;
// Half a step: a controller is sent whole steps.
inline constexpr double kWholeStepRounding = 0.5;

// What a looked-up step or frequency may be off by, in steps: the root of the
// sum of the squares of
// - kBandDeviations times the scale of the leave-one-out errors in steps of
//   the kBandPoints inner points nearest the step by rank (each a new point
//   met by the curve of the rest, as the step a look-up gives meets the loop),
// - half a step, the rounding of the whole step a controller is sent to,
// - the repeatability: the pooled standard deviation of the points measured
//   more than once at one step, as steps on the curve there (a step listed
//   over a whole band counts by the steps that band covers, not by its kHz
//   at a flatter stretch),
// - the backlash the points measure, where the curve mixes both directions,
// - half a kHz's worth of steps where the curve is a curve file's rows of
//   whole kHz.
// From a curve file alone the rounding is all that is known; with too few
// points for a leave-one-out nothing is, and there is no figure.
struct Uncertainty {
  std::vector<double> steps;  // of the inner points, rising, each once
  // The scale of the errors of the kBandPoints inner points from each one on
  // (as many as have that many after them).
  std::vector<double> scales;
  std::optional<double> repeatabilitySteps;
  std::optional<double> backlashSteps;
  bool rounding = false;  // looked up in a curve file's rows
  bool unknown = false;   // too few points for a leave-one-out
};

// Of a curve made from measured points, with the leave-one-out figures of its
// model; `repeatabilitySteps` and `backlashSteps` as above, where known.
Uncertainty uncertaintyOf(const LeaveOneOut& errors, std::optional<double> repeatabilitySteps,
                          std::optional<double> backlashSteps);

// Of a curve file alone: its rounding.
Uncertainty curveFileUncertainty();

struct Spread {
  double steps = 0.0;
  double kHz = 0.0;
};

// At a step where the curve changes by `slopeKHzPerStep` (either sign); none
// where nothing is known. Where the curve is flat the rounding counts in kHz
// alone. `hint`: the index among the inner points' steps where the step
// mostly lies, for a caller that goes through them in order.
std::optional<Spread> uncertaintyAt(const Uncertainty& uncertainty, double step,
                                    double slopeKHzPerStep,
                                    std::optional<std::size_t> hint = std::nullopt);

// The pooled standard deviation of the points at steps measured more than
// once, each point's distance from its step's mean in steps by the slope
// there: `kHzOff` the distances in kHz, `slopes` the slope at each one's step,
// `freedom` the points less one a step. None without such a step.
struct StepSpreads {
  std::vector<double> kHzOff;
  std::vector<double> slopes;
  double freedom = 0.0;
};
std::optional<double> pooledStepsDeviation(const StepSpreads& spreads);

}  // namespace tunlin::curve
