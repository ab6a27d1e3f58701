// Arbitrary bytes as a curve file, read whole and in pieces (the first byte
// tells their size), checked against its header, and looked up at every row
// and between rows. An even first byte puts tunlin's first line before them,
// so that the rows are reached at once. Only a CurveError may come out.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "curve/input/curve_error.h"
#include "curve/input/curve_file_reader.h"
#include "curve/model/row_lookup.h"
#include "curve/model/whole_step.h"
#include "fuzz/text_in_pieces.h"
#include "support/fuzz_require.h"
#include "tuning/curve_file_format.h"

namespace {

using tunlin::testing::require;

using namespace tunlin::curve;

// Looks up `target` and checks that the answer lies among the rows' values:
// it is interpolated between two of them.
void lookUpEither(const CurveFileRows& curve, double target, bool byFrequency) {
  try {
    const double answer =
        byFrequency ? stepForFrequency(curve, target) : frequencyAtStep(curve, target);
    double lowest = INFINITY;
    double highest = -INFINITY;
    for (const CurveFileRow& row : curve.rows) {
      lowest = std::fmin(lowest, byFrequency ? row.step : row.frequencyKHz);
      highest = std::fmax(highest, byFrequency ? row.step : row.frequencyKHz);
    }
    const double slack = (highest - lowest) * 1e-12;
    require(answer >= lowest - slack && answer <= highest + slack);
    if (byFrequency) nearestWholeStep(answer);
  } catch (const CurveError&) {
  }
}

// What reading gives: the rows, or the message.
std::string outcome(ByteSource bytes, CurveFileRows* rows) {
  try {
    *rows = readCurveFile(std::move(bytes), "80loop1.txt");
    return "rows " + std::to_string(rows->rows.size());
  } catch (const CurveError& error) {
    return error.what();
  }
}

// The rows run from the header's first step toward its second, within the
// range between them, and end at the second; every frequency is above 0, and
// the rows of one step are at one frequency.
void checkAgreement(const CurveFileRows& curve) {
  const double first = curve.lowestStep;
  const double second = curve.highestStep;
  require(curve.rows.back().step == second);
  for (std::size_t i = 0; i < curve.rows.size(); ++i) {
    const CurveFileRow& row = curve.rows[i];
    require(row.frequencyKHz > 0);
    require(row.step >= std::fmin(first, second) && row.step <= std::fmax(first, second));
    if (i > 0) {
      const double change = row.step - curve.rows[i - 1].step;
      require(second >= first ? change >= 0 : change <= 0);
      // A step has one frequency.
      require(change != 0 || row.frequencyKHz == curve.rows[i - 1].frequencyKHz);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string text = data[0] % 2 == 0 ? tunlin::curveFileFirstLine() + "\r\n" : "";
  text.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  CurveFileRows curve;
  CurveFileRows inPiecesCurve;
  const std::string whole = outcome(bytesOf(text), &curve);
  require(whole == outcome(fuzzing::textInPieces(text, data[0] / 2 + 1), &inPiecesCurve));
  if (!whole.starts_with("rows ")) return 0;
  require(!curve.rows.empty() && curve.rows.size() <= tunlin::kCurveFileMaxRows);
  checkAgreement(curve);
  for (std::size_t i = 0; i < curve.rows.size(); ++i) {
    const CurveFileRow& row = curve.rows[i];
    lookUpEither(curve, row.frequencyKHz, true);
    lookUpEither(curve, row.step, false);
    if (i == 0) continue;
    lookUpEither(curve, (row.frequencyKHz + curve.rows[i - 1].frequencyKHz) / 2, true);
    lookUpEither(curve, (row.step + curve.rows[i - 1].step) / 2, false);
  }
  return 0;
}
