#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "curve/model/curve_model.h"
#include "curve/model/leave_one_out.h"
#include "curve/model/model_table.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {

// "auto" or a model's name, as the table of models has them; no value for any
// other name.
std::optional<ModelRequest> modelRequestNamed(std::string_view name);

// auto's own figure is nested up to this many points: each point left out
// costs a search of the rest's smoothing (bounded to the valley of the whole
// set's, SplineWorkspace::chooseNear), O(n) a fit, so that the figure grows
// as n^2. Above, its smoothing is searched once, on all the points, and the
// figures come from the spline's hat matrix, which the reports say.
inline constexpr std::size_t kNestedPoints = 1000;
// Up to this many points each rest's smoothing is searched on the whole grid,
// as the program run on the file without the point searches it; above, from
// the whole set's least coarse decade down and up while the RMS falls (the
// same but where a rest's RMS has a deeper valley beyond the first rise).
inline constexpr std::size_t kWholeGridNestedPoints = 300;

// auto searches the spline's smoothing from this many points on; below, it
// takes the interpolating cubic in 1/f^2, which a leave-one-out of so few
// points cannot improve on reliably.
inline constexpr std::size_t kFewestSearched = 6;

// What a request makes of points: the curve, its kind the model's (for auto
// and the spline the spline's, or pchip's where no smoothing made the spline
// monotone), and how its smoothing came about.
struct ChosenCurve {
  ModelRequest request;
  FittedCurve curve;
  SplineSmoothing smoothing;  // of auto and the spline
};

// auto is one fixed procedure, its choices made from the points alone and
// judged in steps: from kFewestSearched points a smoothing spline of 1/f^2
// over the step, its smoothing that of the least leave-one-out error in
// steps (none allowed, which gives the interpolating cubic); below, the
// interpolating cubic in 1/f^2; where that turns back, the least smoothing
// that does not, else pchip in 1/f^2.
// `measuredKHz`: the frequency measured at each point, where the spline's
// figures of each point left out are to come with its curve
// (SplineSmoothing::leftOut).
ChosenCurve chooseCurve(const ModelRequest& request, std::span<const CurvePoint> points,
                        std::span<const double> measuredKHz = {});

// The leave-one-out figures of a request on a set whose curve is `whole`: a
// model's as leaveOneOut gives them; auto's nested up to kNestedPoints (for
// each point left out the procedure made again on the rest, as the program
// run on the file without it makes it, its search started from the whole
// set's), above them the spline model's, whose smoothing auto's search
// gives there too.
// `whole`: the request's curve of all the points, where it is made already
// (auto's and the spline's must be: their smoothing is searched there).
LeaveOneOut requestLeaveOneOut(const ModelRequest& request, const LeaveOneOutBasis& basis,
                               const ChosenCurve* whole,
                               LeftOutDetail detail = LeftOutDetail::everyFigure);

}  // namespace tunlin::curve
