#include "curve/picture/sweep_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "curve/picture/svg_elements.h"
#include "curve/sweep/series_resonator.h"

namespace tunlin::curve {
namespace {

struct Picture {
  std::vector<testing::Element> elements;
  testing::Box plot;
  std::vector<std::pair<double, double>> swr;

  std::vector<const testing::Element*> ofClass(const std::string& cls) const {
    std::vector<const testing::Element*> found;
    for (const testing::Element& e : elements) {
      if (e.hasClass(cls)) found.push_back(&e);
    }
    return found;
  }
};

// The picture of a series resonator's sweep, with its figures.
Picture pictureOf(const SweepSamples& samples, double swrLimit,
                  const std::string& title = "loop.s1p") {
  const SweepFigures figures = sweepFigures(samples, swrLimit, title);
  Picture picture;
  picture.elements =
      testing::parseSvg(sweepSvg(title, samples, figures, fitQCircle(samples), swrLimit));
  picture.plot = testing::boxOf(picture.elements, "plot-area");
  for (const testing::Element* path : picture.ofClass("swr")) {
    picture.swr = testing::pathPoints(path->attributes.at("d"));
  }
  return picture;
}

TEST(SweepPlot, TheBandLiesBetweenItsEdgesAroundTheResonanceOnTheCurve) {
  // A resonance on the middle sample: its SWR is 1, at the axis's bottom.
  const auto loop = testing::SeriesResonator::at(14.1e6, 200);
  const Picture picture = pictureOf(loop.sweep(testing::frequenciesFrom(14.0e6, 14.2e6, 201)), 2.0);
  ASSERT_EQ(picture.swr.size(), 201u) << "fewer samples than pixel columns: all drawn";
  for (const auto& [x, y] : picture.swr) EXPECT_TRUE(picture.plot.holds(x, y)) << x << "," << y;
  const auto lowest =
      std::max_element(picture.swr.begin(), picture.swr.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_NEAR(lowest->second, picture.plot.bottom, 0.01) << "the SWR axis starts at 1";

  const std::vector<const testing::Element*> edges = picture.ofClass("edge");
  const std::vector<const testing::Element*> bands = picture.ofClass("band");
  ASSERT_EQ(edges.size(), 2u);
  ASSERT_EQ(bands.size(), 1u);
  const double bandLeft = bands[0]->number("x");
  EXPECT_NEAR(bandLeft, edges[0]->number("x1"), 0.01);
  EXPECT_NEAR(bandLeft + bands[0]->number("width"), edges[1]->number("x1"), 0.01);
  const std::vector<const testing::Element*> resonance = picture.ofClass("resonance");
  ASSERT_FALSE(resonance.empty());
  EXPECT_NEAR(resonance[0]->number("x1"), lowest->first, 0.01);
  EXPECT_GT(lowest->first, edges[0]->number("x1"));
  EXPECT_LT(lowest->first, edges[1]->number("x1"));

  // The curve crosses the dashed bound at the edges.
  const std::vector<const testing::Element*> limit = picture.ofClass("limit");
  ASSERT_EQ(limit.size(), 1u);
  for (const testing::Element* edge : edges) {
    const double x = edge->number("x1");
    const auto after =
        std::lower_bound(picture.swr.begin(), picture.swr.end(), std::make_pair(x, -1e300));
    ASSERT_NE(after, picture.swr.begin());
    const double y0 = (after - 1)->second;
    const double y1 = after->second;
    EXPECT_TRUE(std::min(y0, y1) <= limit[0]->number("y1") &&
                std::max(y0, y1) >= limit[0]->number("y1"));
  }
  EXPECT_EQ(picture.ofClass("width-label").size(), 1u);
  EXPECT_EQ(picture.ofClass("edge-label").size(), 2u);
  EXPECT_EQ(picture.ofClass("resonance-label").size(), 1u);
}

TEST(SweepPlot, ABandPastTheSweepOrNoneAtAll) {
  const auto loop = testing::SeriesResonator::at(14.1e6, 200);
  const Picture half = pictureOf(loop.sweep(testing::frequenciesFrom(14.05e6, 14.11e6, 121)), 2.0);
  ASSERT_EQ(half.ofClass("band").size(), 1u);
  EXPECT_EQ(half.ofClass("edge").size(), 1u);
  const testing::Element& band = *half.ofClass("band")[0];
  EXPECT_NEAR(band.number("x") + band.number("width"), half.swr.back().first, 0.01)
      << "shaded to the sweep's end";

  const auto mismatched = testing::SeriesResonator::at(14.1e6, 200, 200.0);
  const Picture none =
      pictureOf(mismatched.sweep(testing::frequenciesFrom(14.0e6, 14.2e6, 201)), 2.0);
  EXPECT_TRUE(none.ofClass("band").empty());
  EXPECT_TRUE(none.ofClass("edge").empty());
  EXPECT_EQ(none.ofClass("resonance-label").size(), 1u);
  for (const auto& [x, y] : none.swr) EXPECT_TRUE(none.plot.holds(x, y));
}

TEST(SweepPlot, TheTitleIsText) {
  const auto loop = testing::SeriesResonator::at(14.1e6, 200);
  const Picture picture =
      pictureOf(loop.sweep(testing::frequenciesFrom(14.0e6, 14.2e6, 21)), 2.0, "a&b<\"c\">.s1p");
  EXPECT_FALSE(picture.elements.empty()) << "well-formed, the name escaped";
}

}  // namespace
}  // namespace tunlin::curve
