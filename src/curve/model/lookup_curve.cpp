#include "curve/model/lookup_curve.h"

#include <algorithm>

#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "curve/model/inverse_square.h"
#include "curve/model/row_lookup.h"

namespace tunlin::curve {
namespace {

// A model's own messages do not know the file; they get its name in front.
template <typename Action>
auto namingTheFile(const std::string& name, Action&& action) {
  try {
    return action();
  } catch (const CurveError& error) {
    throw CurveError(name + ": " + error.what());
  }
}

std::string anchorText(const Anchor& anchor) {
  return "the anchor " + numberText(anchor.step) + "=" + numberText(anchor.kHz);
}

}  // namespace

LookupCurve::LookupCurve(std::string name, std::variant<CurveFileRows, FittedCurve> curve)
    : name_(std::move(name)), curve_(std::move(curve)) {
  setRange();
}

void LookupCurve::setRange() {
  double low = 0.0;
  double high = 0.0;
  if (const auto* rows = std::get_if<CurveFileRows>(&curve_)) {
    const auto [lowest, highest] = std::minmax_element(
        rows->rows.begin(), rows->rows.end(), [](const CurveFileRow& a, const CurveFileRow& b) {
          return a.frequencyKHz < b.frequencyKHz;
        });
    low = lowest->frequencyKHz;
    high = highest->frequencyKHz;
  } else {
    const FittedCurve& model = std::get<FittedCurve>(curve_);
    low = model.lowestFrequency();
    high = model.highestFrequency();
  }
  // An offset of 1/f^2 keeps the order of the frequencies; without one the
  // ends are the curve's own, not their 1/f^2 and back.
  lowestKHz_ = anchor_ ? frequencyOfInverseSquare(inverseSquareOf(low) + offset_) : low;
  highestKHz_ = anchor_ ? frequencyOfInverseSquare(inverseSquareOf(high) + offset_) : high;
}

LookupCurve LookupCurve::fromCurveFile(ByteSource bytes, std::string name) {
  CurveFileRows rows = readCurveFile(std::move(bytes), name);
  return LookupCurve(std::move(name), std::move(rows));
}

LookupCurve LookupCurve::fromModel(std::string name, FittedCurve curve) {
  return LookupCurve(std::move(name), std::move(curve));
}

double LookupCurve::stepFor(double frequencyKHz) const {
  double asMade = frequencyKHz;
  if (anchor_) {
    if (!covers(frequencyKHz)) {
      throw CurveError(name_ + ": " + numberText(frequencyKHz) +
                       " kHz lies outside the curve shifted through " + anchorText(*anchor_) +
                       ", which runs from " + numberText(lowestKHz_) + " to " +
                       numberText(highestKHz_) + " kHz");
    }
    const double value = inverseSquareOf(frequencyKHz) - offset_;
    // Held within the curve as made, which rounding might miss by a hair.
    asMade = frequencyOfInverseSquare(value);
    const double low = frequencyOfInverseSquare(inverseSquareOf(lowestKHz_) - offset_);
    const double high = frequencyOfInverseSquare(inverseSquareOf(highestKHz_) - offset_);
    asMade = std::clamp(asMade, std::min(low, high), std::max(low, high));
  }
  if (const auto* rows = std::get_if<CurveFileRows>(&curve_)) {
    return stepForFrequency(*rows, asMade);
  }
  return namingTheFile(name_, [&] { return std::get<FittedCurve>(curve_).stepFor(asMade); });
}

double LookupCurve::baseFrequencyAt(double step) const {
  if (const auto* rows = std::get_if<CurveFileRows>(&curve_)) return frequencyAtStep(*rows, step);
  return namingTheFile(name_, [&] { return std::get<FittedCurve>(curve_).frequencyAt(step); });
}

double LookupCurve::frequencyAt(double step) const {
  const double kHz = baseFrequencyAt(step);
  if (!anchor_) return kHz;
  return frequencyOfInverseSquare(inverseSquareOf(kHz) + offset_);
}

double LookupCurve::lowestStep() const {
  if (const auto* rows = std::get_if<CurveFileRows>(&curve_)) {
    return std::min(rows->rows.front().step, rows->rows.back().step);
  }
  return std::get<FittedCurve>(curve_).lowestStep();
}

double LookupCurve::highestStep() const {
  if (const auto* rows = std::get_if<CurveFileRows>(&curve_)) {
    return std::max(rows->rows.front().step, rows->rows.back().step);
  }
  return std::get<FittedCurve>(curve_).highestStep();
}

double LookupCurve::slopeAt(double step) const {
  const auto at = [this](double s) -> std::optional<double> {
    try {
      return frequencyAt(s);
    } catch (const CurveError&) {
      return std::nullopt;
    }
  };
  double low = std::max(lowestStep(), step - 0.5);
  double high = std::min(highestStep(), step + 0.5);
  if (std::holds_alternative<CurveFileRows>(curve_)) {
    // Rows of whole kHz are stairs a step apart: over the steps of a kHz
    // around the step's frequency (as far as the curve runs), their slope.
    if (const std::optional<double> kHz = at(step)) {
      const auto stepOf = [this](double f) -> std::optional<double> {
        try {
          return stepFor(std::clamp(f, lowestKHz_, highestKHz_));
        } catch (const CurveError&) {
          return std::nullopt;
        }
      };
      const std::optional<double> below = stepOf(*kHz - kRowsSlopeKHz / 2);
      const std::optional<double> above = stepOf(*kHz + kRowsSlopeKHz / 2);
      if (below && above && *below != *above) {
        low = std::min(*below, *above);
        high = std::max(*below, *above);
      }
    }
  }
  // Beside the gap of a cut table, from the side that has rows.
  std::optional<double> lowKHz = at(low);
  std::optional<double> highKHz = at(high);
  if (!lowKHz) lowKHz = at(low = step);
  if (!highKHz) highKHz = at(high = step);
  if (!lowKHz || !highKHz || !(high > low)) return 0.0;
  return (*highKHz - *lowKHz) / (high - low);
}

bool LookupCurve::covers(double frequencyKHz) const {
  return frequencyKHz >= lowestKHz_ && frequencyKHz <= highestKHz_;
}

void LookupCurve::checkStepLookups() const {
  if (const auto* rows = std::get_if<CurveFileRows>(&curve_)) checkFrequenciesRunOneWay(*rows);
}

std::vector<std::vector<CurvePoint>> LookupCurve::polylines(int modelSamples) const {
  std::vector<std::vector<CurvePoint>> lines(1);
  if (const auto* model = std::get_if<FittedCurve>(&curve_)) {
    lines.front() = curveSamples(*model, modelSamples);
  } else {
    const CurveFileRows& file = std::get<CurveFileRows>(curve_);
    for (const CurveFileRow& row : file.rows) {
      if (file.gapBeforeEndRow && &row == &file.rows.back()) lines.emplace_back();
      lines.back().push_back({row.step, row.frequencyKHz});
    }
    // The rows run one way, rising or falling with the step.
    if (file.rows.back().step < file.rows.front().step) {
      std::reverse(lines.begin(), lines.end());
      for (std::vector<CurvePoint>& line : lines) std::reverse(line.begin(), line.end());
    }
  }
  if (anchor_) {
    for (std::vector<CurvePoint>& line : lines) {
      for (CurvePoint& point : line) {
        point.frequencyKHz =
            frequencyOfInverseSquare(inverseSquareOf(point.frequencyKHz) + offset_);
      }
    }
  }
  return lines;
}

LookupCurve anchoredCurve(const LookupCurve& curve, const Anchor& anchor) {
  if (!(anchor.step >= curve.lowestStep() && anchor.step <= curve.highestStep())) {
    throw CurveError(curve.name_ + ": " + anchorText(anchor) +
                     " lies outside the curve, which runs from step " +
                     numberText(curve.lowestStep()) + " to " + numberText(curve.highestStep()));
  }
  const double asMade = curve.baseFrequencyAt(anchor.step);
  const double offset = inverseSquareOf(anchor.kHz) - inverseSquareOf(asMade);
  // The highest frequency has the least 1/f^2, which a negative offset must
  // leave above 0.
  const double highest =
      curve.anchor_ ? frequencyOfInverseSquare(inverseSquareOf(curve.highestKHz_) - curve.offset_)
                    : curve.highestKHz_;
  if (!(inverseSquareOf(highest) + offset > 0.0)) {
    throw CurveError(curve.name_ + ": " + anchorText(anchor) + " would shift the curve's " +
                     numberText(highest) + " kHz to no frequency at all");
  }
  LookupCurve shifted = curve;
  shifted.anchor_ = anchor;
  shifted.offset_ = offset;
  shifted.setRange();
  return shifted;
}

}  // namespace tunlin::curve
