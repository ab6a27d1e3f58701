// The curve's picture as a real SVG renderer lays it out: inkscape's boxes
// of every text, not the plot's own idea of them. No text leaves the
// picture or lies over another, whatever the paths and the numbers; a long
// title is shortened in its middle; the band of the uncertainty shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/host_commands.h"
#include "e2e/run_binary.h"
#include "tuning/curve_file_format.h"

namespace tunlin::e2e {
namespace {

using tunlin::testing::dataFileText;

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
};

// One element of the picture as written: its tag, class and text.
struct Element {
  std::string tag;
  std::string cssClass;
  std::string text;
  Box box;  // as inkscape lays it out
};

// The elements in the order they stand, the root first.
std::vector<Element> elementsOf(const std::string& svg) {
  std::vector<Element> elements;
  for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    if (svg[at + 1] == '/' || svg[at + 1] == '?' || svg[at + 1] == '!') continue;
    const std::size_t nameEnd = svg.find_first_of(" />", at + 1);
    Element element;
    element.tag = svg.substr(at + 1, nameEnd - at - 1);
    const std::size_t tagEnd = svg.find('>', at);
    const std::string tag = svg.substr(at, tagEnd - at);
    if (const std::size_t cls = tag.find(" class=\""); cls != std::string::npos) {
      element.cssClass = tag.substr(cls + 8, tag.find('"', cls + 8) - cls - 8);
    }
    if (element.tag == "text") {
      element.text = svg.substr(tagEnd + 1, svg.find("</text>", tagEnd) - tagEnd - 1);
    }
    elements.push_back(element);
  }
  return elements;
}

// The picture's elements with inkscape's box of each: its rows come in the
// document's order, each element's id made from its tag.
std::vector<Element> laidOut(const ScratchDirectory& directory, const std::string& name) {
  const std::string svg = directory.read(name);
  std::vector<Element> elements = elementsOf(svg);
  int status = -1;
  const std::string rows = shellOutput(
      commandLine({"inkscape", "--query-all", directory.pathOf(name)}) + " 2>/dev/null", &status);
  EXPECT_EQ(status, 0);
  std::istringstream lines(rows);
  std::string line;
  std::size_t index = 0;
  while (std::getline(lines, line) && index < elements.size()) {
    std::istringstream fields(line);
    std::string id, x, y, width, height;
    std::getline(fields, id, ',');
    std::getline(fields, x, ',');
    std::getline(fields, y, ',');
    std::getline(fields, width, ',');
    std::getline(fields, height, ',');
    Element& element = elements[index++];
    EXPECT_TRUE(id.starts_with(element.tag)) << id << " for a " << element.tag;
    element.box = {std::stod(x), std::stod(y), std::stod(width), std::stod(height)};
  }
  EXPECT_EQ(index, elements.size()) << "inkscape laid out every element";
  return elements;
}

double overlap(const Box& a, const Box& b) {
  const double width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const double height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return width > 0 && height > 0 ? width * height : 0;
}

// Each text inside the picture, and none over another.
void checkTexts(const std::vector<Element>& elements) {
  std::vector<const Element*> texts;
  for (const Element& element : elements) {
    if (element.tag == "text") texts.push_back(&element);
  }
  ASSERT_FALSE(texts.empty());
  for (const Element* text : texts) {
    SCOPED_TRACE(text->text);
    EXPECT_GE(text->box.x, 0);
    EXPECT_GE(text->box.y, 0);
    EXPECT_LE(text->box.x + text->box.width, 800);
    EXPECT_LE(text->box.y + text->box.height, 600);
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      // Touching is no overlap; a glyph's box shared by a hair is.
      EXPECT_LT(overlap(texts[i]->box, texts[j]->box), 1.0)
          << "'" << texts[i]->text << "' lies over '" << texts[j]->text << "'";
    }
  }
}

const Element* firstOfClass(const std::vector<Element>& elements, const std::string& cssClass) {
  for (const Element& element : elements) {
    if (element.cssClass == cssClass) return &element;
  }
  return nullptr;
}

TEST(CurvePicture, NoTextLeavesThePictureOrLiesOverAnotherWhateverThePathsAndNumbers) {
  if (!commandFound("inkscape")) GTEST_SKIP() << "inkscape is not installed";
  ScratchDirectory directory;
  // Long paths, of the kind a dated folder of measurements has.
  const std::string deep =
      "measurements of the magnetic loop in the garden, winter/second series with the new "
      "capacitor drive";
  std::filesystem::create_directories(directory.path() / deep);
  const std::string points = deep + "/hb9iiu_40m_detailed_points_of_the_loop_as_measured.csv";
  directory.write(points, dataFileText("hb9iiu_40m_detailed.csv"));
  const std::string curveFile = deep + "/80loop1.txt";
  ASSERT_EQ(runCurve(directory, {"fit", points, "-o", curveFile}).exitStatus, 0);
  // Numbers whose labels are wide: a tiny span at a high frequency, steps
  // of seven digits.
  directory.write("narrow.csv",
                  "step,freq_khz\n-9999999,1450000.01\n-5000000,1450000.24\n0,1450000.5\n"
                  "5000000,1450000.73\n9999999,1450000.99\n");
  directory.write("sh123.csv", dataFileText("sh123_calpoints.csv"));
  ASSERT_EQ(runProgram("yk", directory).exitStatus, 0);  // tunlin's own 80loop1.txt

  struct Case {
    const char* what;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {"a curve file and its points at long paths", {"plot", curveFile, "--points", points}},
      {"the points of long paths alone", {"plot", "--points", points}},
      {"points in band clusters", {"plot", "--points", "sh123.csv"}},
      {"tunlin's curve file", {"plot", std::string(kCurveFileName)}},
      {"wide numbers", {"plot", "--points", "narrow.csv", "--model", "linear"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"-o", "picture.svg"});
    const RunOutput run = runCurve(directory, arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const std::vector<Element> elements = laidOut(directory, "picture.svg");
    checkTexts(elements);
    const Element* title = firstOfClass(elements, "title");
    ASSERT_NE(title, nullptr);
    if (c.arguments.size() > 2 && c.arguments[1] == curveFile) {
      // Shortened in its middle: its start and its end stay.
      EXPECT_TRUE(title->text.starts_with(deep.substr(0, 12))) << title->text;
      EXPECT_NE(title->text.find("\u2026"), std::string::npos) << title->text;
      EXPECT_TRUE(title->text.ends_with(", chosen by auto")) << title->text;
    }
  }
}

// The band of how far a look-up may be off shows under the curve, also
// where it is narrower than the line, and its legend entry shows it.
TEST(CurvePicture, TheBandOfTheUncertaintyShowsAndItsLegendEntryWithIt) {
  if (!commandFound("inkscape")) GTEST_SKIP() << "inkscape is not installed";
  ScratchDirectory directory;
  directory.write("points.csv", dataFileText("hb9iiu_40m_detailed.csv"));
  ASSERT_EQ(runCurve(directory, {"fit", "points.csv"}).exitStatus, 0);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"plot", std::string(kCurveFileName)},
        std::vector<std::string>{"plot", "--points", "points.csv"}}) {
    SCOPED_TRACE(arguments.back());
    std::vector<std::string> withOutput = arguments;
    withOutput.insert(withOutput.end(), {"-o", "picture.svg"});
    ASSERT_EQ(runCurve(directory, withOutput).exitStatus, 0);
    const std::vector<Element> elements = laidOut(directory, "picture.svg");
    const Element* band = firstOfClass(elements, "band");
    const Element* curve = firstOfClass(elements, "curve");
    const Element* legendBand = firstOfClass(elements, "legend-band");
    ASSERT_NE(band, nullptr);
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(legendBand, nullptr);
    // Around the curve: wider and taller than the curve's line by the band.
    EXPECT_GE(band->box.height, curve->box.height + 4) << "the band stands out of the line";
    EXPECT_GE(legendBand->box.height, 6);
    const std::string svg = directory.read("picture.svg");
    const std::size_t at = svg.find("class=\"band\"");
    ASSERT_NE(at, std::string::npos);
    const std::string tag = svg.substr(at, svg.find('>', at) - at);
    EXPECT_NE(tag.find("stroke=\""), std::string::npos) << "its edges drawn: " << tag;
  }
}

}  // namespace
}  // namespace tunlin::e2e
