#include "curve/sweep/sweep_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve/input/points_file.h"

namespace tunlin::curve {
namespace {

SweepFigures matched() {
  SweepFigures figures;
  figures.lowestSample = 40;
  figures.lowestSwr = 1.10449;
  figures.resonanceHz = 14'074'321.6;
  figures.lowEdgeHz = 14'039'000.25;
  figures.highEdgeHz = 14'109'600.7;
  figures.widthHz = 70'600.25;
  figures.q = 140.96;
  return figures;
}

SweepFigures halfBand() {
  SweepFigures figures = matched();
  figures.lowEdgeHz.reset();
  figures.widthHz.reset();
  figures.q.reset();
  return figures;
}

QCircleFit fitted() {
  QCircle circle;
  circle.resonanceHz = 14'074'012.34;
  circle.loadedQ = 81.249;
  circle.unloadedQ = 160.351;
  circle.coupling = 0.97357;
  circle.residual = 0.0012345;
  QCircleFit fit;
  fit.circle = circle;
  return fit;
}

QCircleFit refusedFor(CircleRefusal why) {
  QCircleFit fit;
  fit.refusal = why;
  return fit;
}

TEST(SweepTable, OneLineASweepThatThePointsReaderReadsBack) {
  const std::vector<SweepRow> rows = {
      {1250, matched(), fitted(), "loop-1250.s1p"},
      {-7, halfBand(), refusedFor(CircleRefusal::dipAtEdge), "runs/a,\"b\".s1p"},
  };
  const std::string text = sweepTableText(rows);
  EXPECT_EQ(text,
            "step,freq_khz,swr,bandwidth_khz,low_khz,high_khz,q,file,q0,ql,coupling,"
            "fit_residual\n"
            "1250,14074.012,1.104,70.600,14039.000,14109.601,141,loop-1250.s1p,160.4,81.2,0.974,"
            "0.0012\n"
            "-7,14074.322,1.104,,,14109.601,,\"runs/a,\"\"b\"\".s1p\",,,,\n")
      << "the circle's resonance where it holds, the lowest SWR's where it does not";
  const std::vector<MeasuredPoint> points = readPointsFile(text, "sweeps.csv");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].step, 1250);
  EXPECT_DOUBLE_EQ(points[0].frequencyKHz, 14074.012);
  EXPECT_EQ(points[1].step, -7);
  EXPECT_DOUBLE_EQ(points[1].frequencyKHz, 14074.322);
  EXPECT_EQ(points[1].line, 3);
}

TEST(SweepTable, NotesSayWhatTheFiguresLack) {
  struct Case {
    std::string label;
    SweepFigures figures;
    QCircleFit circle;
    std::vector<std::string> notes;
  };
  SweepFigures mismatched = matched();
  mismatched.lowestSwr = 1.45;
  SweepFigures atEdge = halfBand();
  atEdge.resonanceAtEdge = true;
  atEdge.lowestSample = 0;
  SweepFigures noBand;
  noBand.lowestSwr = 2.5;
  noBand.lowestSample = 9;
  noBand.resonanceAtEdge = true;
  SweepFigures wholeSweep = halfBand();
  wholeSweep.highEdgeHz.reset();
  QCircleFit highEdge = refusedFor(CircleRefusal::dipAtEdge);
  QCircleFit lowEdge = highEdge;
  lowEdge.lowSide = true;
  QCircleFit fewSamples = refusedFor(CircleRefusal::tooFewSamples);
  fewSamples.samples = 5;
  QCircleFit twoDips = refusedFor(CircleRefusal::secondResonance);
  twoDips.atHz = 14'123'456.7;
  QCircleFit offCircle = refusedFor(CircleRefusal::notACircle);
  offCircle.value = 0.2346;
  QCircleFit active = refusedFor(CircleRefusal::noFiniteQ);
  active.value = 2.25;
  const std::string noCircle = "note: s.s1p: no q0, ql or coupling: ";
  const std::string bandQ =
      "note: s.s1p: the lowest SWR is 1.450, above 1.2: q holds for a loop matched at resonance "
      "and is about 5-80% off at a lowest SWR of 1.2-1.7";
  const std::vector<Case> cases = {
      {"matched", matched(), fitted(), {}},
      {"mismatched, with the circle's q0 beside", mismatched, fitted(), {}},
      {"mismatched, without a circle",
       mismatched,
       refusedFor(CircleRefusal::noDip),
       {noCircle + "the reflection shows no dip to fit a Q-circle to", bandQ}},
      {"at the edge",
       atEdge,
       lowEdge,
       {"warning: s.s1p: the lowest SWR is at the sweep's first frequency: the sweep may not "
        "hold the resonance",
        noCircle +
            "the sweep stops short of the dip's half-power point at its low end (f_L/(2 Q_L) "
            "from the resonance); the Q-circle fit needs it on both sides",
        "note: s.s1p: the SWR stays at or below 2 up to the sweep's low end: no width and no q"}},
      {"no band",
       noBand,
       highEdge,
       {"warning: s.s1p: the lowest SWR is at the sweep's last frequency: the sweep may not hold "
        "the resonance",
        noCircle +
            "the sweep stops short of the dip's half-power point at its high end (f_L/(2 Q_L) "
            "from the resonance); the Q-circle fit needs it on both sides",
        "note: s.s1p: the SWR stays above 2: no band, no width and no q"}},
      {"the whole sweep",
       wholeSweep,
       fitted(),
       {"note: s.s1p: the SWR stays at or below 2 up to both ends of the sweep: no width and no "
        "q"}},
      {"too few samples",
       matched(),
       fewSamples,
       {noCircle +
        "5 samples lie within 3.5 widths (f_L/Q_L) of the resonance; the Q-circle fit needs at "
        "least 7: sweep more finely or more narrowly"}},
      {"two dips",
       matched(),
       twoDips,
       {noCircle +
        "the reflection dips a second time near 14123.457 kHz, within 3.5 widths of the resonance: "
        "a second resonance"}},
      {"off the circle",
       matched(),
       offCircle,
       {noCircle +
        "the samples lie off the fitted circle by 0.235 of its diameter (RMS); the fit is trusted "
        "up to 0.1"}},
      {"a diameter past 2",
       matched(),
       active,
       {noCircle +
        "the circle's diameter is 2.250 times the detuned reflection, a passive loop's less than "
        "2: is the analyser calibrated?"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(sweepNotes({1, row.figures, row.circle, "s.s1p"}, "s.s1p", 2.0), row.notes);
  }
}

}  // namespace
}  // namespace tunlin::curve
