#pragma once

#include <string>

#include "curve/model/fit_table.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {

// The curve file of `table` as fit writes it, once it is known to read back
// as step, freq, plot and follow read it. Rows the file cannot hold (a
// frequency that its whole kHz would write as 0, or beyond a single's
// range) are a CurveError that names the step and points to --unit, raised
// before any file is touched; so is any other row the reader would refuse.
std::string readableCurveFileText(const FittedTable& table, const PointSet& set);

}  // namespace tunlin::curve
