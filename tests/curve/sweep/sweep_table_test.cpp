#include "curve/sweep/sweep_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve/input/curve_error.h"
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

TEST(SweepTable, OneLineASweepThatThePointsReaderReadsBack) {
  const std::vector<SweepRow> rows = {
      {1250, matched(), "loop-1250.s1p"},
      {-7, halfBand(), "runs/a,\"b\".s1p"},
  };
  const std::string text = sweepTableText(rows);
  EXPECT_EQ(text,
            "step,freq_khz,swr,bandwidth_khz,low_khz,high_khz,q,file\n"
            "1250,14074.322,1.104,70.600,14039.000,14109.601,141,loop-1250.s1p\n"
            "-7,14074.322,1.104,,,14109.601,,\"runs/a,\"\"b\"\".s1p\"\n");
  const std::vector<MeasuredPoint> points = readPointsFile(text, "sweeps.csv");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].step, 1250);
  EXPECT_DOUBLE_EQ(points[0].frequencyKHz, 14074.322);
  EXPECT_EQ(points[1].step, -7);
  EXPECT_EQ(points[1].line, 3);
}

TEST(SweepTable, WithoutStepsTheFitIsRefused) {
  const std::vector<SweepRow> rows = {{std::nullopt, matched(), "a.s1p"}};
  const std::string text = sweepTableText(rows);
  EXPECT_NE(text.find("\n,14074.322,"), std::string::npos) << text;
  EXPECT_THROW(readPointsFile(text, "sweeps.csv"), CurveError);
}

TEST(SweepTable, NotesSayWhatTheFiguresLack) {
  struct Case {
    std::string label;
    SweepFigures figures;
    std::vector<std::string> notes;
  };
  SweepFigures nearlyMatched = matched();
  nearlyMatched.lowestSwr = 1.2;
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
  const std::vector<Case> cases = {
      {"matched", matched(), {}},
      {"still nearly matched", nearlyMatched, {}},
      {"mismatched",
       mismatched,
       {"note: s.s1p: the lowest SWR is 1.450, above 1.2: Q holds for a loop matched at "
        "resonance and is about 5-80% off at a lowest SWR of 1.2-1.7"}},
      {"at the edge",
       atEdge,
       {"warning: s.s1p: the lowest SWR is at the sweep's first frequency: the sweep may not "
        "hold the resonance",
        "note: s.s1p: the SWR stays at or below 2 up to the sweep's low end: no width and no Q"}},
      {"no band",
       noBand,
       {"warning: s.s1p: the lowest SWR is at the sweep's last frequency: the sweep may not hold "
        "the resonance",
        "note: s.s1p: the SWR stays above 2: no band, no width and no Q"}},
      {"the whole sweep",
       wholeSweep,
       {"note: s.s1p: the SWR stays at or below 2 up to both ends of the sweep: no width and no "
        "Q"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(sweepNotes(row.figures, "s.s1p", 2.0), row.notes);
  }
}

}  // namespace
}  // namespace tunlin::curve
