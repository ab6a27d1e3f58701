// Arbitrary bytes as a points file, read whole and in pieces (which must
// agree), and taken through everything a fit does with it: the point set,
// each model, leave-one-out, plateaus, lookups and the picture. The first
// byte chooses the unit option and the size of the pieces. Only a CurveError
// may come out; a broken promise of a unit aborts. The same bytes as one
// field, quoted by the writer's rule, must read back as they are.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "curve/command/reports.h"
#include "curve/input/curve_error.h"
#include "curve/input/points_fields.h"
#include "curve/input/points_file.h"
#include "curve/model/backlash.h"
#include "curve/model/curve_analysis.h"
#include "curve/model/curve_model.h"
#include "curve/model/leave_one_out.h"
#include "curve/model/plateaus.h"
#include "curve/model/point_set.h"
#include "curve/picture/svg_plot.h"
#include "fuzz/text_in_pieces.h"
#include "support/fuzz_require.h"

namespace {

using tunlin::testing::require;

using namespace tunlin::curve;

std::optional<FrequencyUnit> unitOption(std::uint8_t byte) {
  switch (byte % 4) {
    case 1:
      return FrequencyUnit::hertz;
    case 2:
      return FrequencyUnit::kiloHertz;
    case 3:
      return FrequencyUnit::megaHertz;
    default:
      return std::nullopt;
  }
}

void checkPointSet(const PointSet& set) {
  require(set.points.size() >= 2);
  for (std::size_t i = 1; i < set.points.size(); ++i) {
    require(set.points[i].step > set.points[i - 1].step);
    const double change = set.points[i].curveKHz - set.points[i - 1].curveKHz;
    require(set.direction == Direction::rising ? change >= 0 : change <= 0);
  }
}

void checkCurve(const FittedCurve& curve, const std::vector<CurvePoint>& points) {
  for (const CurvePoint& point : points) {
    require(curve.frequencyAt(point.step) >= curve.lowestFrequency());
    require(curve.frequencyAt(point.step) <= curve.highestFrequency());
    // A smoothing spline need not reach the points at the ends.
    const double step = curve.stepFor(
        std::clamp(point.frequencyKHz, curve.lowestFrequency(), curve.highestFrequency()));
    require(step >= curve.lowestStep() && step <= curve.highestStep());
  }
  const double middle = (curve.lowestFrequency() + curve.highestFrequency()) / 2;
  const double step = curve.stepFor(middle);
  require(step >= curve.lowestStep() && step <= curve.highestStep());
}

// What reading gives: the number of points, or the message.
std::string outcome(ByteSource bytes, std::optional<FrequencyUnit> unit,
                    std::vector<MeasuredPoint>* points) {
  try {
    *points = readPointsFile(std::move(bytes), "points.csv", unit);
    return "points " + std::to_string(points->size());
  } catch (const CurveError& error) {
    return error.what();
  }
}

void fit(std::string_view text, std::optional<FrequencyUnit> unit, std::size_t pieceSize) {
  std::vector<MeasuredPoint> measured;
  std::vector<MeasuredPoint> inPiecesMeasured;
  const std::string whole = outcome(bytesOf(text), unit, &measured);
  require(whole == outcome(fuzzing::textInPieces(text, pieceSize), unit, &inPiecesMeasured));
  if (!whole.starts_with("points ")) return;
  const PointSet set = makePointSet(measured, "points.csv");
  checkPointSet(set);
  monotoneViolations(set);
  const std::vector<CurvePoint> points = curvePoints(set);
  findPlateaus(points);
  for (const ModelKind kind : {ModelKind::pchip, ModelKind::linear, ModelKind::linearInverseSquare,
                               ModelKind::spline, ModelKind::lc}) {
    const FittedCurve curve = makeCurve(kind, points);
    checkCurve(curve, points);
    const LeaveOneOut result = leaveOneOut(kind, set, measured);
    require(std::isfinite(result.rmsKHz) && std::isfinite(result.rmsSteps));
    if (kind == ModelKind::pchip) {
      PlotData data;
      data.title = "fuzz";
      data.curve = {curveSamples(curve, 64)};
      data.points = points;
      data.leftOut = result.points;
      data.curveName = "the curve";
      const std::string svg = plotSvg(data);
      require(svg.ends_with("</svg>\n"));
    }
  }
  if (const std::optional<Backlash> backlash =
          backlashOf(measured, ModelRequest{false, ModelKind::linear})) {
    require(backlash->lowerQuartileSteps <= backlash->medianSteps &&
            backlash->medianSteps <= backlash->upperQuartileSteps);
  }
  // auto's analysis, as fit and compare report it, and its band along the
  // curve: a figure or unknown, never below nothing.
  if (set.points.size() > 200) return;  // the nested figure grows as n^2
  MeasuredCurve curve;
  curve.name = "points.csv";
  curve.measured = measured;
  curve.set = set;
  const CurveAnalysis analysis(std::move(curve), ModelRequest{});
  require(compareReport(analysis, false).starts_with("Points: "));
  const LookupCurve lookup = analysis.lookupCurve();
  for (int i = 0; i <= 8; ++i) {
    const double step = lookup.lowestStep() + (lookup.highestStep() - lookup.lowestStep()) * i / 8;
    const std::optional<Spread> spread =
        uncertaintyAt(analysis.uncertainty(), step, lookup.slopeAt(step));
    require(!spread || (spread->steps >= 0.0 && !std::isnan(spread->steps)));
  }
}

void roundTrip(std::string_view value) {
  const std::string record = "1,2," + pointsField(value);
  const std::string text = "step,freq_khz,file\n" + record + "\n";
  // A record may not pass the longest line, however many lines it spans.
  if (record.size() > kLongestLine) {
    try {
      pointsRecords(text, "points.csv");
      std::abort();
    } catch (const CurveError&) {
    }
    return;
  }
  const std::vector<PointsRecord> records = pointsRecords(text, "points.csv");
  require(records.size() == 2 && records[1].line == 2);
  const std::vector<std::string> fields =
      splitFields(records[1].text, separatorOf(records[0].text));
  require(fields.size() == 3 && fields[2] == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  roundTrip(text);
  try {
    fit(text, unitOption(data[0]), data[0] / 4 + 1);
  } catch (const CurveError&) {
  }
  return 0;
}
