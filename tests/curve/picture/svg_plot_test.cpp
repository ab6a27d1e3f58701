#include "curve/picture/svg_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/points_file.h"
#include "curve/model/leave_one_out.h"
#include "curve/model/point_set.h"
#include "curve/picture/svg_elements.h"

namespace tunlin::curve {
namespace {

using testing::Box;
using testing::boxOf;
using testing::Element;
using testing::parseSvg;
using testing::pathPoints;

// The path's y at x, between the two path points around it.
double pathYAt(const std::vector<std::pair<double, double>>& path, double x) {
  const auto above = std::lower_bound(path.begin(), path.end(), std::make_pair(x, -1e300));
  if (above == path.begin()) return above->second;
  if (above == path.end()) return path.back().second;
  const auto below = above - 1;
  return below->second +
         (x - below->first) / (above->first - below->first) * (above->second - below->second);
}

struct PlotCase {
  std::string label;
  PlotData data;
  Direction direction;
};

PlotCase fitOfSharedData(const std::string& file) {
  const PointSet set = makePointSet(readPointsFile(testing::dataFileText(file), file), file);
  const std::vector<CurvePoint> points = curvePoints(set);
  const FittedCurve curve = makeCurve(ModelKind::pchip, points);
  PlotData data{file + " & pchip <default>",
                {curveSamples(curve, kCurveSamples)},
                points,
                leaveOneOut(ModelKind::pchip, set).points};
  return {file, data, set.direction};
}

TEST(SvgPlot, EverythingLiesInsideItsPanelAndTheCurveKeepsItsDirection) {
  const testing::IdealLoop falling{-9999999, 30000, 9999999, 1800};
  std::vector<PlotCase> cases;
  for (const std::string& file : testing::kSharedDataFiles) cases.push_back(fitOfSharedData(file));
  cases.push_back({"a falling curve file without points",
                   {"80loop1.txt", {falling.pointsAt({-9999999, -5000000, 0, 9999999})}, {}, {}},
                   Direction::falling});
  for (const PlotCase& row : cases) {
    SCOPED_TRACE(row.label);
    const std::string svg = plotSvg(row.data);
    const std::vector<Element> elements = parseSvg(svg);
    ASSERT_FALSE(elements.empty());
    const Element& root = elements.front();
    EXPECT_EQ(root.name, "svg");
    EXPECT_EQ(root.attributes.at("xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_EQ(root.attributes.at("viewBox"), "0 0 800.00 600.00");
    EXPECT_EQ(root.number("width"), 800);
    EXPECT_EQ(root.number("height"), 600);
    EXPECT_EQ(root.attributes.at("font-family"), "sans-serif");
    for (const std::string reference : {"href", "url(", "<image", "<script", "@import"}) {
      EXPECT_EQ(svg.find(reference), std::string::npos) << reference;
    }

    const Box plot = boxOf(elements, "plot-area");
    std::vector<std::pair<double, double>> path;
    std::vector<std::pair<double, double>> circles;
    for (const Element& e : elements) {
      if (e.name == "path" && e.hasClass("curve")) path = pathPoints(e.attributes.at("d"));
      if (e.name == "circle" && e.hasClass("point")) {
        circles.emplace_back(e.number("cx"), e.number("cy"));
        EXPECT_TRUE(plot.holds(circles.back().first, circles.back().second));
      }
    }
    ASSERT_GE(path.size(), 2u);
    EXPECT_EQ(circles.size(), row.data.points.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
      ASSERT_TRUE(plot.holds(path[i].first, path[i].second)) << "path point " << i;
      if (i == 0) continue;
      ASSERT_GT(path[i].first, path[i - 1].first) << "path point " << i;
      // Up the picture is down in SVG.
      if (row.direction == Direction::rising) {
        ASSERT_LE(path[i].second, path[i - 1].second) << "path point " << i;
      } else {
        ASSERT_GE(path[i].second, path[i - 1].second) << "path point " << i;
      }
    }
    // The path is dense enough to pass through the points it was made from.
    for (const auto& [x, y] : circles) EXPECT_NEAR(pathYAt(path, x), y, 0.5) << "at x " << x;

    std::size_t stems = 0;
    for (const Element& e : elements) {
      if (e.name == "line" && (e.hasClass("stem") || e.hasClass("zero"))) {
        const Box errors = boxOf(elements, "error-area");
        EXPECT_TRUE(errors.holds(e.number("x1"), e.number("y1")));
        EXPECT_TRUE(errors.holds(e.number("x2"), e.number("y2")));
        stems += e.hasClass("stem");
      }
    }
    EXPECT_EQ(stems, row.data.leftOut.size());
  }
}

TEST(SvgPlot, ManyPointsMakeASmallPictureThatKeepsTheLargestErrors) {
  // 20,000 noisy points of an ideal loop, each with an error.
  std::mt19937 random(4);
  std::normal_distribution<double> noise(0.0, 2.0);
  const testing::IdealLoop loop{0, 3500, 2000000, 10500};
  PlotData data{"dense", {}, {}, {}};
  for (int i = 0; i < 20000; ++i) {
    const double step = i * 100;
    data.points.push_back({step, loop.at(step) + noise(random)});
    const double error = noise(random);
    data.leftOut.push_back({i * 100, 0, loop.at(step), loop.at(step) + error, step});
  }
  data.curve = {curveSamples(makeCurve(ModelKind::lc, loop.pointsAt({0, 2000000})), kCurveSamples)};
  const std::string svg = plotSvg(data);
  EXPECT_LT(svg.size(), 1'000'000u);

  const std::vector<Element> elements = parseSvg(svg);
  const Box plot = boxOf(elements, "plot-area");
  double zero = 0;
  double longestUp = 0;
  double longestDown = 0;
  for (const Element& e : elements) {
    if (e.name == "circle" && e.hasClass("point")) {
      EXPECT_TRUE(plot.holds(e.number("cx"), e.number("cy")));
    }
    if (e.name == "line" && e.hasClass("zero")) zero = e.number("y1");
    if (e.name == "line" && e.hasClass("stem")) {
      longestUp = std::max(longestUp, e.number("y1") - e.number("y2"));
      longestDown = std::max(longestDown, e.number("y2") - e.number("y1"));
    }
  }
  EXPECT_GT(zero, 0);
  double largest = 0;
  double smallest = 0;
  for (const LeftOutPoint& point : data.leftOut) {
    largest = std::max(largest, point.errorKHz());
    smallest = std::min(smallest, point.errorKHz());
  }
  EXPECT_NEAR(longestUp / longestDown, largest / -smallest, 0.01);
}

TEST(SvgPlot, ACurveInPiecesIsDrawnWithItsGapAndALonePointAsADot) {
  PlotData data{"80loop1.txt", {{{0, 3304}, {1497, 3359}}, {{32767, 6083}}}, {}, {}};
  const std::vector<Element> elements = parseSvg(plotSvg(data));
  const auto curve = std::find_if(elements.begin(), elements.end(),
                                  [](const Element& e) { return e.hasClass("curve"); });
  ASSERT_NE(curve, elements.end());
  const std::string& d = curve->attributes.at("d");
  EXPECT_EQ(std::count(d.begin(), d.end(), 'M'), 2) << d;
  const std::vector<std::pair<double, double>> points = pathPoints(d);
  ASSERT_EQ(points.size(), 4u) << d;
  EXPECT_EQ(points[2], points[3]) << "the lone end row is a line of no length";
  EXPECT_EQ(curve->attributes.at("stroke-linecap"), "round");
}

TEST(SvgPlot, TheBandOfTheUncertaintyLiesUnderTheCurveAroundIt) {
  PlotData data{"points.csv: linear", {{{0, 7000}, {100, 7100}}}, {}, {}};
  data.band = {{0, 6990, 7010}, {50, 7040, 7060}, {100, 7080, 7120}};
  const std::vector<Element> elements = parseSvg(plotSvg(data));
  const auto band = std::find_if(elements.begin(), elements.end(),
                                 [](const Element& e) { return e.hasClass("band"); });
  const auto curve = std::find_if(elements.begin(), elements.end(),
                                  [](const Element& e) { return e.hasClass("curve"); });
  ASSERT_NE(band, elements.end());
  ASSERT_NE(curve, elements.end());
  EXPECT_LT(band - elements.begin(), curve - elements.begin()) << "drawn first, so under it";
  EXPECT_NE(band->attributes.at("stroke"), "none") << "its edges lined, so that it shows";
  // Out along the high edge, back along the low one: above the curve (a
  // smaller y) on the way out, below it on the way back.
  const std::vector<std::pair<double, double>> outline = pathPoints(band->attributes.at("d"));
  const std::vector<std::pair<double, double>> line = pathPoints(curve->attributes.at("d"));
  ASSERT_EQ(outline.size(), 6u);
  EXPECT_LT(outline[0].second, line[0].second);
  EXPECT_LT(outline[2].second, line[1].second);
  EXPECT_GT(outline[3].second, line[1].second);
  EXPECT_GT(outline[5].second, line[0].second);
  EXPECT_EQ(outline[0].first, outline[5].first);

  // A band far narrower than a pixel still stands a few pixels out of the
  // curve on either side.
  data.band = {{0, 6999.999, 7000.001}, {100, 7099.999, 7100.001}};
  const std::vector<Element> narrow = parseSvg(plotSvg(data));
  const auto thin = std::find_if(narrow.begin(), narrow.end(),
                                 [](const Element& e) { return e.hasClass("band"); });
  ASSERT_NE(thin, narrow.end());
  const std::vector<std::pair<double, double>> thinOutline = pathPoints(thin->attributes.at("d"));
  ASSERT_EQ(thinOutline.size(), 4u);
  EXPECT_NEAR(thinOutline[3].second - thinOutline[0].second, 6, 0.02);
  EXPECT_NEAR(thinOutline[2].second - thinOutline[1].second, 6, 0.02);
}

TEST(SvgPlot, LabelsTheAxesAndTheErrorsAtRoundNumbers) {
  const PlotCase row = fitOfSharedData("hb9iiu_40m_detailed.csv");
  const std::string svg = plotSvg(row.data);
  std::vector<std::string> texts;
  for (std::size_t at = svg.find("<text"); at != std::string::npos;
       at = svg.find("<text", at + 1)) {
    const std::size_t start = svg.find('>', at) + 1;
    texts.push_back(svg.substr(start, svg.find("</text>", start) - start));
  }
  const auto has = [&](const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  EXPECT_TRUE(has("hb9iiu_40m_detailed.csv &amp; pchip &lt;default&gt;"));
  EXPECT_TRUE(has("frequency (kHz)"));
  EXPECT_TRUE(has("step"));
  // Steps 51769 to 157129, frequencies 6990.8 to 7350.3 kHz, errors within 3 kHz.
  for (const std::string label : {"60000", "100000", "140000", "7000", "7100", "7300", "0", "-2"}) {
    EXPECT_TRUE(has(label)) << label;
  }
}

TEST(SvgPlot, FindsTheStretchesWithoutAMeasuredPointWiderThanATenth) {
  struct Case {
    std::string label;
    std::vector<double> steps;
    double first, last;
    std::vector<std::pair<double, double>> stretches;
  };
  const std::vector<Case> cases = {
      {"evenly spread", {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, 0, 1000, {}},
      {"exactly a tenth is no guess", {0, 100, 1000}, 0, 1000, {{100, 1000}}},
      {"band clusters", {0, 10, 20, 500, 510, 1000}, 0, 1000, {{20, 500}, {510, 1000}}},
      // A curve file reaching past the points is a guess there too.
      {"a curve beyond the points", {200, 250, 300}, 0, 1000, {{0, 200}, {300, 1000}}},
      {"unsorted, with points outside", {900, -50, 0, 1000, 1200, 950}, 0, 1000, {{0, 900}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    std::vector<CurvePoint> points;
    for (const double step : row.steps) points.push_back({step, 7000});
    std::vector<std::pair<double, double>> found;
    for (const StepStretch& stretch : unmeasuredStretches(points, row.first, row.last)) {
      found.emplace_back(stretch.first, stretch.last);
    }
    EXPECT_EQ(found, row.stretches);
  }
}

// The texts of the legend, in order.
std::vector<std::string> legendTexts(const std::string& svg) {
  std::vector<std::string> texts;
  const std::string start = "<text class=\"legend-text\"";
  for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
    const std::size_t from = svg.find('>', at) + 1;
    texts.push_back(svg.substr(from, svg.find("</text>", from) - from));
  }
  return texts;
}

TEST(SvgPlot, DashesTheCurveWhereNoPointWasMeasuredAndSaysSoInTheLegend) {
  // A straight curve from step 0 to 1000 and points in three clusters.
  PlotData data{"points.csv: linear", {{}}, {}, {}};
  for (int step = 0; step <= 1000; step += 25)
    data.curve[0].push_back({double(step), 7000.0 + step});
  for (const double step : {0.0, 50.0, 100.0, 500.0, 520.0, 1000.0}) {
    data.points.push_back({step, 7000 + step});
  }
  data.curveName = "the curve: linear";
  const std::string svg = plotSvg(data);
  const std::vector<Element> elements = parseSvg(svg);
  std::vector<double> pointX;
  std::vector<std::vector<std::pair<double, double>>> solid;
  std::vector<std::vector<std::pair<double, double>>> guessed;
  // The pieces of a path, split at its moves.
  const auto pieces = [](const std::string& d) {
    std::vector<std::vector<std::pair<double, double>>> split;
    for (std::size_t at = d.find('M'); at != std::string::npos; at = d.find('M', at + 1)) {
      split.push_back(pathPoints(d.substr(at, d.find('M', at + 1) - at)));
    }
    return split;
  };
  for (const Element& e : elements) {
    if (e.hasClass("point")) pointX.push_back(e.number("cx"));
    if (e.hasClass("curve")) solid = pieces(e.attributes.at("d"));
    if (e.hasClass("curve-guess")) {
      guessed = pieces(e.attributes.at("d"));
      EXPECT_EQ(e.attributes.at("stroke-dasharray"), "6 4");
    }
  }
  ASSERT_EQ(pointX.size(), 6u);
  // Dashed from the point at 100 to the one at 500 and from 520 to 1000,
  // solid between, the pieces meeting.
  ASSERT_EQ(guessed.size(), 2u);
  ASSERT_EQ(solid.size(), 2u);
  // Points sit on half pixels.
  const auto expectFromTo = [](const std::vector<std::pair<double, double>>& piece, double from,
                               double to) {
    EXPECT_NEAR(piece.front().first, from, 0.5);
    EXPECT_NEAR(piece.back().first, to, 0.5);
  };
  expectFromTo(solid[0], pointX[0], pointX[2]);
  expectFromTo(guessed[0], pointX[2], pointX[3]);
  expectFromTo(solid[1], pointX[3], pointX[4]);
  expectFromTo(guessed[1], pointX[4], pointX[5]);
  EXPECT_EQ(solid[0].back(), guessed[0].front());
  EXPECT_EQ(legendTexts(svg),
            (std::vector<std::string>{"measured points (6)", "the curve: linear",
                                      "dashed: a guess, no point measured over a tenth of the "
                                      "steps"}));

  // Points evenly along the curve: no guess, and the legend says none.
  data.points.clear();
  for (int step = 0; step <= 1000; step += 100)
    data.points.push_back({double(step), 7000.0 + step});
  const std::string even = plotSvg(data);
  EXPECT_EQ(even.find("curve-guess"), std::string::npos);
  EXPECT_EQ(legendTexts(even),
            (std::vector<std::string>{"measured points (11)", "the curve: linear"}));
}

TEST(SvgPlot, TheLegendNamesWhatIsDrawnInACornerTheDataLeaveFree) {
  PlotCase fit = fitOfSharedData("hb9iiu_40m_detailed.csv");
  fit.data.curveName = "the curve: pchip";
  PlotData file{"80loop1.txt", fit.data.curve, {}, {}};
  file.curveName = "the curve file 80loop1.txt";
  for (const CurvePoint& sample : file.curve[0]) {
    file.band.push_back({sample.step, sample.frequencyKHz - 0.5, sample.frequencyKHz + 0.5});
  }
  const std::vector<std::pair<PlotData, std::vector<std::string>>> cases = {
      {fit.data,
       {"measured points (31)", "the curve: pchip", "leave-one-out error of each point (below)"}},
      {file, {"the curve file 80loop1.txt", "band: how far a look-up may be off"}},
  };
  for (const auto& [data, texts] : cases) {
    SCOPED_TRACE(data.title);
    const std::string svg = plotSvg(data);
    EXPECT_EQ(legendTexts(svg), texts);
    const std::vector<Element> elements = parseSvg(svg);
    const Box plot = boxOf(elements, "plot-area");
    const auto legend = std::find_if(elements.begin(), elements.end(),
                                     [](const Element& e) { return e.hasClass("legend"); });
    ASSERT_NE(legend, elements.end());
    const Box box{legend->number("x"), legend->number("y"),
                  legend->number("x") + legend->number("width"),
                  legend->number("y") + legend->number("height")};
    EXPECT_TRUE(plot.holds(box.left, box.top) && plot.holds(box.right, box.bottom));
    // A rising line leaves the top left free: no point and no part of the
    // curve under the legend.
    for (const Element& e : elements) {
      if (e.hasClass("point")) {
        EXPECT_FALSE(box.holds(e.number("cx"), e.number("cy")));
      }
      if (e.hasClass("curve")) {
        for (const auto& [x, y] : pathPoints(e.attributes.at("d"))) {
          EXPECT_FALSE(box.holds(x, y));
        }
      }
    }
    EXPECT_LT(box.right, (plot.left + plot.right) / 2) << "in the top left corner";
  }
}

}  // namespace
}  // namespace tunlin::curve
