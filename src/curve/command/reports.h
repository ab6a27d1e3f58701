#pragma once

#include <string>
#include <string_view>

#include "curve/model/curve_model.h"
#include "curve/model/fit_table.h"
#include "curve/model/lookup_curve.h"
#include "curve/model/model_choice.h"

namespace tunlin::curve {

// What fit tells: the points, the model (for auto, why), the curve file
// written, the leave-one-out errors of the inner points (the 20 worst, or
// every one) with the same figures for the lc model beside, the two-point
// model's values, and the warnings.
std::string fitReport(const MeasuredCurve& points, const ModelFigures& figures,
                      const FittedTable& table, std::string_view curveFileName, double cmaxPF,
                      bool everyPoint);

// Every model's leave-one-out figures and auto's, each one's ratio to
// straight lines in f, then auto's points (the 20 worst, or every one), in
// at most 80 columns.
std::string compareReport(const MeasuredCurve& points, bool everyPoint);

}  // namespace tunlin::curve
