#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "curve/model/curve_analysis.h"
#include "curve/model/fit_table.h"

namespace tunlin::curve {

// What fit tells, over the analysis: the points, the model (for auto and the
// spline, how its smoothing came about), the curve file written, the
// leave-one-out errors of the inner points in steps and kHz (the 20 worst, or
// every one) with the same figures for the lc model beside, the two-point
// model's values, the directions and the backlash, the uncertainty of a
// looked-up step, points averaged at one step, and the warnings.
std::string fitReport(const CurveAnalysis& analysis, const FittedTable& table,
                      std::string_view curveFileName, double cmaxPF, bool everyPoint);

// Every model's leave-one-out figures and auto's, steps first, each one's
// ratio to straight lines in f, how each was found, then auto's points (the 20
// worst, or every one) and the warnings, in at most 80 columns.
std::string compareReport(const CurveAnalysis& analysis, bool everyPoint);

// The models each report prints the leave-one-out summaries of, beside the
// request's own figure.
std::vector<ModelKind> fitReportSummaries(const CurveAnalysis& analysis);
std::vector<ModelKind> compareReportSummaries();

}  // namespace tunlin::curve
