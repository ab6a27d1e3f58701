#pragma once

#include <string>
#include <string_view>

#include "curve/model/curve_model.h"
#include "curve/model/fit_table.h"
#include "curve/model/lookup_curve.h"

namespace tunlin::curve {

// What fit tells: the points, the model, the curve file written, the
// leave-one-out errors of the inner points (the 20 worst, or every one) with
// the same figures for the lc model beside, the two-point model's values,
// and the warnings.
std::string fitReport(const MeasuredCurve& points, ModelKind kind, const FittedTable& table,
                      std::string_view curveFileName, double cmaxPF, bool everyPoint);

// The leave-one-out table of the three models side by side.
std::string compareReport(const MeasuredCurve& points);

}  // namespace tunlin::curve
