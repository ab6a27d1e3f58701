#pragma once

#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "curve/model/curve_point.h"

namespace tunlin::curve {

// A cubic smoothing spline of 1/f^2 over the step: the curve g that makes
// sum (y_i - g(x_i))^2 + smoothing * integral g''^2 least, y = 1/f^2, a
// natural cubic spline with a knot at each point (Reinsch's algorithm, O(n)).
// Each step is one point (a set has averaged the points at a step). The steps
// are scaled to 0..1 and 1/f^2 to its value at the first point, so that a
// smoothing means the same for any loop. Smoothing 0 is the interpolating
// spline.
struct SmoothingSpline {
  double smoothing = 0.0;
  std::vector<double> inverseSquares;  // g at the points' steps, 1/kHz^2
  std::vector<double> slopes;          // g' at them, 1/kHz^2 a step
  // Whether g runs one way over the whole range, between the knots too, the
  // way the points run from the first to the last, and stays positive.
  bool monotone = false;
};

// The points by strictly rising step, at least three, positive frequencies.
SmoothingSpline fitSmoothingSpline(std::span<const CurvePoint> points, double smoothing);

// One inner point left out of a spline of a fixed smoothing, exactly from
// the diagonal of the hat matrix (Hutchinson and de Hoog) and two of its
// rows, O(n) for all of them.
struct SplineLeftOut {
  double inverseSquare = 0.0;  // the rest's spline at the point's step
  // The steps from the point to where the rest's spline meets the point's
  // measured 1/f^2: the left-out residual over the rest's slope there (fit
  // and compare's figures in steps of the spline model). Not a number where the
  // measured frequency lies outside the rest's range (the 1/f^2 of the
  // rest's spline at its ends): such a point is no figure.
  double stepsOff = 0.0;
  bool withinRest() const { return !std::isnan(stepsOff); }
};

// At each inner point (the first and the last have none, and are left at
// their defaults), against `measuredKHz`, the frequency measured there.
std::vector<SplineLeftOut> splineLeftOut(std::span<const CurvePoint> points,
                                         std::span<const double> measuredKHz, double smoothing);

// Up to this many points the smoothing is searched on all of them.
inline constexpr std::size_t kWholeSearchPoints = 2000;

// Up to this many points the search of many walks on all of them; above, on
// an even subsample of this many, and all the points take its smoothing in
// one fit: a walk of a million points costs a dozen fits of them all.
inline constexpr std::size_t kWalkPoints = 100000;

// How the smoothing was searched.
enum class SmoothingSearch {
  wholeGrid,  // the whole grid on all the points
  // From the valleys of the coarse grid of an even subsample of
  // kWholeSearchPoints, walked on all the points.
  walkedOnAll,
  // The same walk on an even subsample of kWalkPoints, its decade (of each
  // one's unit) taken by all the points in one fit (more only where their
  // figures lose their precision there).
  walkedOnSubsample,
};
SmoothingSearch smoothingSearchOf(std::size_t points);

// The smoothing of the least leave-one-out RMS in steps: at each inner point
// the left-out residual of 1/f^2 over the slope there of the spline of the
// others. From 0 (the
// interpolating spline) and a grid of decades refined to quarter decades.
// Above kWholeSearchPoints points the grid is searched on kWholeSearchPoints
// of them, evenly spread and both ends among them, and from its valleys the
// walk by decades while the RMS falls, refined by half and a quarter decade,
// runs on all the points (above kWalkPoints on an even kWalkPoints of them):
// a few fits of all the points instead of about twenty.
// `wholeSearchPoints`: up to how many points the whole grid is searched (a
// test searches it on all of them).
double searchedSmoothing(std::span<const CurvePoint> points,
                         std::size_t wholeSearchPoints = kWholeSearchPoints);

// The least smoothing from `from` up that makes the spline monotone, found to
// a sixteenth of a decade, with its spline; none where no smoothing up to one
// that leaves a straight line in 1/f^2 does.
std::optional<SmoothingSpline> leastMonotoneSpline(std::span<const CurvePoint> points, double from);

// The spline model's smoothing, found on one system of the points: from
// `fewestSearched` points on searchedSmoothing's (else none), then
// leastMonotoneSpline's from there.
struct SplineChoice {
  bool searched = false;
  double chosen = 0.0;
  std::optional<SmoothingSpline> spline;  // none: no smoothing makes it monotone
  // Of a search of the whole grid: its coarse decade of the least
  // leave-one-out RMS (in decades of the points' mean spacing to the fourth
  // power), where the search of a set much like it starts.
  std::optional<double> leastCoarse;
  SmoothingSearch search = SmoothingSearch::wholeGrid;
  // Where the choice was asked for them, each inner point left out of the
  // spline as splineLeftOut gives it (against the measured frequencies
  // given), from the system the choice was made on: no second system of a
  // million points, and where its last fit was the spline's, no second fit.
  std::vector<SplineLeftOut> leftOut;
};
// `measuredKHz`: the frequency measured at each point, where the choice is to
// give the spline's figures of each point left out.
SplineChoice chooseSpline(std::span<const CurvePoint> points, std::size_t fewestSearched,
                          std::span<const double> measuredKHz = {});

// Storage for choosing the splines of one set after another (the rests of
// a nested leave-one-out, a thread's), kept from one to the next: no
// allocation once it has held the largest.
class SplineWorkspace {
 public:
  SplineWorkspace();
  ~SplineWorkspace();
  SplineWorkspace(const SplineWorkspace&) = delete;
  SplineWorkspace& operator=(const SplineWorkspace&) = delete;

  // chooseSpline's choice, its search of the coarse decades bounded: from
  // `start` (none: the whole grid) down and up while the RMS falls, then
  // refined as the whole grid's. The same as the whole grid's where the
  // RMS over the coarse decades has no deeper valley beyond the first rise
  // on either side of the start. Up to kWholeSearchPoints points. The spline
  // (in the workspace, valid until the next choice; none where no smoothing
  // makes it monotone) is returned, `choice` told the rest.
  const SmoothingSpline* chooseNear(std::span<const CurvePoint> points, std::size_t fewestSearched,
                                    std::optional<double> start, SplineChoice& choice);

 private:
  struct Storage;
  std::unique_ptr<Storage> storage_;
};

}  // namespace tunlin::curve
