#include "curve/command/commands.h"

#include <array>
#include <cstdio>
#include <string>

#include "curve/command/command_inputs.h"
#include "curve/command/curve_file_check.h"
#include "curve/command/help_text.h"
#include "curve/command/input_text.h"
#include "curve/command/output_file.h"
#include "curve/command/reports.h"
#include "curve/command/sweep_operands.h"
#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "curve/input/step_map.h"
#include "curve/input/touchstone.h"
#include "curve/model/curve_analysis.h"
#include "curve/model/fit_table.h"
#include "curve/model/local_curve.h"
#include "curve/model/lookup_curve.h"
#include "curve/model/uncertainty.h"
#include "curve/model/whole_step.h"
#include "curve/picture/svg_plot.h"
#include "curve/picture/sweep_plot.h"
#include "curve/sweep/q_circle.h"
#include "curve/sweep/sweep_figures.h"
#include "curve/sweep/sweep_table.h"
#include "text/character_set.h"
#include "tuning/curve_file_format.h"
#include "tuning/version.h"

namespace tunlin::curve {
namespace {

// Plus-minus in the locale's character set, spelt out where it has none.
std::string plusMinus() {
  constexpr std::uint8_t kPlusMinus = 0xF1;  // in code page 437
  const CharacterSet set = CharacterSet::ofLocale();
  return set.hasOwnCharacter(kPlusMinus) ? set.glyphBytes(kPlusMinus) : "+/-";
}

void printLine(const std::string& text) {
  writeStream(stdout, text + "\n", "standard output");
}

}  // namespace

int runFit(const CommandLine& line) {
  CurveAnalysis analysis = analysisOf(line, line.operands[0]);
  // The figures first: what they shared is let go before the table and the
  // report are made.
  if (analysis.points().set.points.size() >= 3) {
    analysis.computeAhead(fitReportSummaries(analysis));
  }
  analysis.releaseLeaveOneOutStorage();
  const PointSet& set = analysis.points().set;
  const double cmaxPF = line.cmaxPF.value_or(kDefaultCmaxPF);
  const std::int32_t lowest = set.points.front().step;
  const std::int32_t highest = set.points.back().step;
  const std::int32_t jump = line.jump.value_or(defaultJump(lowest, highest));
  // A local model's rows come from the knots around each; any other's from
  // the chosen curve.
  const ModelRequest& request = analysis.request();
  const bool local = !request.automatic && LocalCurve::covers(request.kind);
  const FittedTable table =
      local ? fitTable(request.kind, set, cmaxPF, jump)
            : fitTable(analysis.chosen().curve.kind(), set, cmaxPF, jump, &analysis.chosen().curve);
  const std::string output = line.output.value_or(std::string(kCurveFileName));
  const std::string report =
      fitReport(analysis, table, output == "-" ? "standard output" : output, cmaxPF, line.all);
  // Before the file is opened: rows that would not read back leave the old one.
  const std::string curveText = readableCurveFileText(table, set);
  OutputFile curveFile(output);
  curveFile.write(curveText);
  // With the curve file on standard output, the report goes to the messages.
  // Written and flushed before the commit: a report lost leaves the old
  // curve file.
  writeStream(output == "-" ? stderr : stdout, report,
              output == "-" ? "standard error" : "standard output");
  curveFile.commit();
  return 0;
}

int runCompare(const CommandLine& line) {
  CurveAnalysis analysis = analysisOf(line, line.operands[0]);
  writeStream(stdout, compareReport(analysis, line.all), "standard output");
  return 0;
}

int runStep(const CommandLine& line) {
  const TypedFrequency typed = frequencyArgument("step", line.operands[0], NumberRange::positive);
  const double kHz = typed.kHz;
  const StepFormat format = line.format.value_or(StepFormat());
  if (!line.error && !format.shows(StepField::error)) {
    const LookupCurve curve = curveOf(line, 1);
    checkTypedFrequency(curve, typed, line.operands[0], line);
    const StepFigures figures{nearestWholeStep(curve.stepFor(kHz)), kHz, std::nullopt};
    writeStream(stdout, format.line(figures), "standard output");
    return 0;
  }
  const CurveWithUncertainty looked = curveWithUncertaintyOf(line, 1);
  checkTypedFrequency(looked.curve, typed, line.operands[0], line);
  const double step = looked.curve.stepFor(kHz);
  const std::optional<Spread> spread =
      uncertaintyAt(looked.uncertainty, step, looked.curve.slopeAt(step));
  if (looked.note) writeNote(*looked.note);
  StepFigures figures{nearestWholeStep(step), kHz, std::nullopt};
  if (spread) figures.errorSteps = spread->steps;
  figures.errorUnknown = !spread;
  if (line.format) {
    writeStream(stdout, format.line(figures), "standard output");
  } else {
    printLine(std::to_string(figures.step) + " " + plusMinus() +
              (spread ? fixedText(std::ceil(spread->steps), 0) : "?"));
  }
  return 0;
}

int runFreq(const CommandLine& line) {
  const double stepValue = decimalArgument("freq", line.operands[0], NumberRange::any);
  if (!line.error) {
    const LookupCurve curve = curveOf(line, 1);
    printLine(fixedText(curve.frequencyAt(stepValue), 3));
    return 0;
  }
  const CurveWithUncertainty looked = curveWithUncertaintyOf(line, 1);
  const double kHz = looked.curve.frequencyAt(stepValue);
  const std::optional<Spread> spread =
      uncertaintyAt(looked.uncertainty, stepValue, looked.curve.slopeAt(stepValue));
  if (looked.note) writeNote(*looked.note);
  printLine(fixedText(kHz, 3) + " " + plusMinus() + (spread ? fixedText(spread->kHz, 3) : "?"));
  return 0;
}

int runPlot(const CommandLine& line) {
  if (line.sweep) {
    InputFile file(*line.sweep);
    const std::string& name = file.name();
    const double swrLimit = line.swrLimit.value_or(kDefaultSwrLimit);
    const SweepSamples samples = readTouchstone(file.bytes(), name);
    const SweepFigures figures = sweepFigures(samples, swrLimit, name);
    writeOutputFile(*line.output, sweepSvg(name, samples, figures, fitQCircle(samples), swrLimit));
    return 0;
  }
  PlotData data;
  std::optional<CurveAnalysis> analysis;
  if (line.points) analysis.emplace(measuredPointsOf(line, *line.points), modelOf(line));
  const bool fromFile = !line.operands.empty() || !analysis;
  const LookupCurve curve =
      fromFile
          ? curveFileNamed(line.operands.empty() ? std::string(kCurveFileName) : line.operands[0])
          : analysis->lookupCurve();
  // The model the points make: the curve itself, or the errors beside a
  // curve file's.
  std::string model;
  if (analysis) {
    const ModelRequest& request = analysis->request();
    model = request.automatic
                ? std::string(modelName(analysis->chosen().curve.kind())) + ", chosen by auto"
                : std::string(modelName(request.kind));
  }
  if (!fromFile) {
    data.title = curve.name() + ": " + model;
    data.curveName = "the curve: " + model;
  } else if (analysis) {
    data.title =
        curve.name() + " and the points of " + analysis->points().name + ", errors by " + model;
    data.curveName = "the curve file " + curve.name();
  } else {
    data.title = curve.name();
    data.curveName = "the curve file " + curve.name();
  }
  data.curve = curve.polylines(kCurveSamples);
  if (line.anchor) {
    const LookupCurve shifted = anchoredCurve(curve, *line.anchor);
    data.anchoredCurve = shifted.polylines(kCurveSamples);
    data.anchor = CurvePoint{line.anchor->step, line.anchor->kHz};
  }
  if (analysis) {
    for (const MeasuredPoint& point : analysis->points().measured) {
      data.points.push_back({static_cast<double>(point.step), point.frequencyKHz});
    }
    data.leftOut = analysis->leaveOneOut().points;
  }
  // The band of what a look-up may be off by: a curve file's rounding, or the
  // points' own figures.
  const Uncertainty uncertainty = fromFile ? curveFileUncertainty() : analysis->uncertainty();
  for (const std::vector<CurvePoint>& piece : data.curve) {
    for (const CurvePoint& sample : piece) {
      const std::optional<Spread> spread =
          uncertaintyAt(uncertainty, sample.step, curve.slopeAt(sample.step));
      if (!spread) continue;
      data.band.push_back(
          {sample.step, sample.frequencyKHz - spread->kHz, sample.frequencyKHz + spread->kHz});
    }
  }
  writeOutputFile(*line.output, plotSvg(data));
  return 0;
}

int runSweep(const CommandLine& line) {
  const double swrLimit = line.swrLimit.value_or(kDefaultSwrLimit);
  std::vector<StepMapEntry> map;
  if (line.steps) {
    InputFile file(*line.steps);
    map = readStepMap(file.bytes(), file.name());
  }
  std::vector<SweepRow> rows;
  // The files opened so far: one file under two names is still one.
  std::vector<std::pair<FileIdentity, std::string>> opened;
  for (SweepOperand& operand : sweepOperands(line.operands, map, line.steps.value_or(""))) {
    InputFile file(operand.file);
    const std::string name = file.name();
    if (const std::optional<FileIdentity> identity = file.identity()) {
      for (const auto& [other, otherName] : opened) {
        if (other == *identity) {
          throw UsageError(quotedText(operand.file) + " is given twice: it is " +
                           quotedText(otherName) + " too");
        }
      }
      opened.emplace_back(*identity, operand.file);
    }
    const SweepSamples samples = readTouchstone(file.bytes(), name);
    SweepRow row{operand.step, sweepFigures(samples, swrLimit, name), fitQCircle(samples),
                 std::move(operand.file)};
    for (const std::string& note : sweepNotes(row, name, swrLimit)) writeNote(note);
    rows.push_back(std::move(row));
  }
  writeOutputFile(line.output.value_or("-"), sweepTableText(rows));
  return 0;
}

int runHelp(const CommandLine& line) {
  const std::string text = line.helpTopic ? commandHelpText(*line.helpTopic) : helpText();
  writeStream(stdout, text, "standard output");
  return 0;
}

int runVersion() {
  printLine("tunlin-curve " + std::string(kVersionNumber));
  return 0;
}

}  // namespace tunlin::curve
