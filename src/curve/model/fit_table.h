#pragma once

#include <cstdint>
#include <optional>

#include "curve/model/curve_model.h"
#include "curve/model/point_set.h"
#include "tuning/frequency_table.h"
#include "tuning/tuning_parameters.h"

namespace tunlin::curve {

inline constexpr double kDefaultCmaxPF = 120.0;

// The smallest of 1, 2, 5, 10, 20, 50, ... that keeps a table from the
// lowest to the highest step within tunlin's loop rows.
std::int32_t defaultJump(std::int32_t lowestStep, std::int32_t highestStep);
// A jump that would pass tunlin's loop rows is a CurveError naming the
// smallest jump that fits.
void checkJump(std::int32_t lowestStep, std::int32_t highestStep, std::int32_t jump);

// tunlin's own parameters for the two-point model through the lowest and the
// highest step of the set, when tunlin could have been given them: whole kHz
// whose Hz fit 32 bits, steps, their difference and the jump within 16 bits.
// Its table is then byte for byte the one tunlin writes.
std::optional<TuningParameters> tunlinParameters(const PointSet& set, double cmaxPF,
                                                 std::int32_t jump);

// The inductance, Cmin and delta C of the two-point model, as the report
// shows them: tunlin's where it applies, else the same formulas in double
// precision without its wrapping.
struct LcValues {
  double inductanceHenry = 0.0;
  double cminPF = 0.0;
  double deltaCPF = 0.0;
};

// A table as tunlin lays it out: a row at the lowest step, then one every
// jump steps while within the range, then the end row at the highest step.
struct FittedTable {
  std::int32_t lowestStep = 0;
  std::int32_t highestStep = 0;
  std::int32_t jump = 1;
  bool byTunlin = false;  // computed by tunlin's own calculation
  LcValues lc;
  FrequencyTable table;
};

// The table of a model. For lc within tunlin's bounds, tunlin's own
// calculation makes it; its faults become CurveErrors.
// The model's curve of the set's points, where it is made already, is given
// (else it is made here).
FittedTable fitTable(ModelKind kind, const PointSet& set, double cmaxPF, std::int32_t jump,
                     const FittedCurve* curve = nullptr);

// The two-point model's values alone, for the report beside another model.
LcValues lcValues(const PointSet& set, double cmaxPF);

}  // namespace tunlin::curve
