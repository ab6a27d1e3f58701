// tunlin-curve sweep and plot --sweep as a user runs them: the steps said
// three ways, the loop's own Q from the Q-circle, the errors, the picture as
// a real renderer draws it and its texts' boxes as Inkscape measures them,
// and the memory of a long sweep.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/host_commands.h"
#include "e2e/run_binary.h"
#include "support/fixture_files.h"
#include "support/joined_messages.h"
#include "support/shell_commands.h"
#include "support/text_helpers.h"

namespace tunlin::e2e {
namespace {

using tunlin::testing::commandFound;
using tunlin::testing::commandLine;
using tunlin::testing::contains;
using tunlin::testing::joinedMessages;
using tunlin::testing::shellOutput;
using tunlin::testing::sweepFileText;

// A loop as a series R L C at 50 ohms with its own Q and coupling, seen
// through a cable, swept from `low` to `high` Hz: a Touchstone file's lines,
// noise of σ in each part of Γ where asked.
struct Loop {
  double resonanceHz = 14.1e6;
  double unloadedQ = 200;
  // 50 ohms over the loop's series resistance: 1 is a match, above 1 the resistance is below 50
  // ohms (over-coupled), below 1 it is above. It must not be zero, as at() divides by it.
  double coupling = 1;
  double cableMetres = 0;

  // The 50 ohm source lowers the loop's own Q: 200 at coupling 1 is seen as 100, at coupling 0.4
  // as about 143.
  double loadedQ() const { return unloadedQ / (1 + coupling); }
  // The unit in which loopText takes its limits. The default loop is 14.1 MHz / 100 = 141 kHz
  // wide, and its half-power points lie half a width to each side of the resonance.
  double width() const { return resonanceHz / loadedQ(); }
  std::complex<double> at(double hertz) const {
    const double omega0 = 2 * std::numbers::pi * resonanceHz;
    const double omega = 2 * std::numbers::pi * hertz;
    // Coupling 1 gives 50 ohms and so no reflection at the resonance; 0.4 gives 125 ohms, whose
    // SWR there is 2.5.
    const double r = 50 / coupling;
    // Q = ω0 L / R solved for L, then C from ω0² L C = 1. At the resonance the two reactances
    // cancel and z is the plain resistance r, so the dip sits exactly at resonanceHz.
    const double henry = unloadedQ * r / omega0;
    const double farad = 1 / (omega0 * omega0 * henry);
    const std::complex<double> z(r, omega * henry - 1 / (omega * farad));
    // The wave runs through the cable there and back, hence the 2. The delay turns Γ in proportion
    // to the frequency and leaves its magnitude, and so the SWR, as it was; at 0 metres nothing
    // turns.
    const double delay = 2 * cableMetres / (0.66 * 299'792'458.0);
    return (z - 50.0) / (z + 50.0) * std::polar(1.0, -2 * std::numbers::pi * hertz * delay);
  }
};

// Takes any callable from hertz to Γ, so that one loop, two loops together or a constant go
// through the same writer. The samples are evenly spaced with both ends included, which needs a
// count of 2 or more: the step divides by count - 1.
template <typename Reflection>
std::string touchstoneText(double low, double high, long count, Reflection reflection,
                           double noise = 0) {
  // A fixed seed makes the noise, and so the file's text, the same on every run; the tests'
  // tolerances rely on that.
  std::mt19937_64 random(7);
  // A normal distribution must have a positive σ, so 1 is put in where no noise is asked for;
  // nothing is drawn from it then.
  std::normal_distribution<double> gauss(0.0, noise > 0 ? noise : 1.0);
  std::string text = "# Hz S RI R 50\n";
  char line[96];
  for (long i = 0; i < count; ++i) {
    const double hertz =
        low + (high - low) * static_cast<double>(i) / static_cast<double>(count - 1);
    std::complex<double> gamma = reflection(hertz);
    if (noise > 0) gamma += std::complex<double>(gauss(random), gauss(random));
    // Ten digits keep hundredths of a hertz at 14 MHz. The longest sweep here has its samples 0.21
    // Hz apart, so neighbours still differ. A number takes at most 17 characters in this format,
    // so three of them with their separators fit the 96 easily.
    const int length =
        std::snprintf(line, sizeof line, "%.10g %.10g %.10g\n", hertz, gamma.real(), gamma.imag());
    text.append(line, static_cast<std::size_t>(length));
  }
  return text;
}

// Limits in widths of the dip keep a case's shape whatever the loop's Q. For the default loop, -3
// to 3 is 13.677 to 14.523 MHz.
std::string loopText(const Loop& loop, double fromWidths, double toWidths, long count,
                     double noise = 0.002) {
  return touchstoneText(
      loop.resonanceHz + fromWidths * loop.width(), loop.resonanceHz + toWidths * loop.width(),
      count, [&loop](double hertz) { return loop.at(hertz); }, noise);
}

// The fields of the table's lines after its header, split at commas (the
// tests' file names hold none).
std::vector<std::vector<std::string>> tableRows(const std::string& table) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    // The loop stores what stands before each comma, and the rest of the line is stored after it.
    // A line that ends in a comma thus gets an empty last field, and row[residual] stays within
    // the row where no circle was fitted.
    std::size_t start = 0;
    for (std::size_t comma = line.find(','); comma != std::string::npos;
         comma = line.find(',', start)) {
      fields.push_back(line.substr(start, comma - start));
      start = comma + 1;
    }
    fields.push_back(line.substr(start));
    rows.push_back(fields);
  }
  return rows;
}

constexpr std::string_view kHeader =
    "step,freq_khz,swr,bandwidth_khz,low_khz,high_khz,q,file,q0,ql,coupling,fit_residual\n";
// The order must be that of kHeader, as the values index the fields of a row: step is 0, residual
// 11. It is unscoped so that rows[0][q0] needs no cast.
enum Column { step, freqKHz, swr, bandwidth, lowKHz, highKHz, q, file, q0, ql, coupling, residual };

TEST(CurveSweep, TheStepIsSaidAsStepFileInAMapOrByTheName) {
  ScratchDirectory directory;
  std::filesystem::create_directories(directory.path() / "maps" / "runs");
  directory.write("1250.s1p", sweepFileText("20m310322.s1p"));
  directory.write("Step_1300.s1p", sweepFileText("20m120222.s1p"));
  // The comma in this name forces quotes both in the step map and in the table.
  directory.write("maps/runs/a,b.s1p", sweepFileText("15m310322.s1p"));
  directory.write("maps/runs/c d.s1p", sweepFileText("17m310322.s1p"));
  // The digits of this name must not count as a step; the operand says 7 for it.
  directory.write("20m.s1p", sweepFileText("10m310322.s1p"));
  // The names in the map are relative to the map's own folder: runs/a,b.s1p must come out as
  // maps/runs/a,b.s1p. The comment line before the header must be passed over.
  directory.write("maps/loop.csv",
                  "# the steps of the sweeps\nstep,file\n100,\"runs/a,b.s1p\"\n200,runs/c d.s1p\n");
  const RunOutput run = runCurve(directory, {"sweep", "--steps", "maps/loop.csv", "1250.s1p",
                                             "Step_1300.s1p", "7=20m.s1p", "-o", "out.csv"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const std::string table = directory.read("out.csv");
  ASSERT_TRUE(table.starts_with(kHeader)) << table;
  std::istringstream lines(table);
  std::string line;
  // Only the text before the first comma is taken, so the quoted name with its comma does no harm
  // here; tableRows would split it. The map's sweeps come first, then the operands in the order
  // given, unsorted: 7 stays last.
  std::vector<std::string> steps;
  std::getline(lines, line);
  while (std::getline(lines, line)) steps.push_back(line.substr(0, line.find(',')));
  EXPECT_EQ(steps, (std::vector<std::string>{"100", "200", "1250", "1300", "7"}));
  EXPECT_TRUE(contains(table, ",\"maps/runs/a,b.s1p\",")) << table;
  EXPECT_TRUE(contains(table, ",maps/runs/c d.s1p,")) << table;
  // The table must be readable as points by fit, the quoted name included.
  const RunOutput fit = runCurve(directory, {"fit", "out.csv", "--model", "linear"});
  EXPECT_EQ(fit.exitStatus, 0) << fit.standardError;
}

TEST(CurveSweep, ANameThatIsNoStepOrAFileGivenTwiceIsRefused) {
  ScratchDirectory directory;
  directory.write("20m310322.s1p", sweepFileText("20m310322.s1p"));
  directory.write("a.s1p", sweepFileText("20m120222.s1p"));
  // A link's target is relative to the link's own folder, so b.s1p leads to a.s1p beside it. The
  // two names differ as text, and only the file behind them shows that they are one.
  std::filesystem::create_symlink("a.s1p", directory.path() / "b.s1p");
  directory.write("map.csv", "step,file\n5,a.s1p\n");
  struct Case {
    std::string label;
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a band and a date",
       {"sweep", "20m310322.s1p"},
       "tunlin-curve: '20m310322.s1p' says no step: give it as STEP=FILE, in a step map "
       "(--steps MAP.csv, lines of step,file), or in the file's name (1250.s1p, step1250.s1p); "
       "the last digits of a name no longer count\n"},
      {"one name twice",
       {"sweep", "1=a.s1p", "2=./a.s1p"},
       "tunlin-curve: './a.s1p' is given twice\n"},
      {"one file under two names",
       {"sweep", "1=a.s1p", "2=b.s1p"},
       "tunlin-curve: 'b.s1p' is given twice: it is 'a.s1p' too\n"},
      {"in the map and as an operand",
       {"sweep", "--steps", "map.csv", "9=a.s1p"},
       "tunlin-curve: 'a.s1p' is given twice: map.csv names it on line 2\n"},
      {"nothing to read",
       {"sweep", "-o", "out.csv"},
       "tunlin-curve: sweep: no sweep file given, nor --steps MAP.csv; usage: tunlin-curve sweep "},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    std::vector<std::string> arguments = row.arguments;
    arguments.insert(arguments.end(), {"-o", "out.csv"});
    const RunOutput run = runCurve(directory, arguments);
    // Status 2 is for a command line that cannot be carried out; a sweep file with unusable
    // content gives 1, as the two-port test shows.
    EXPECT_EQ(run.exitStatus, 2);
    // Only the start is compared, since the last case's message goes on with the usage text.
    EXPECT_TRUE(joinedMessages(run.standardError).starts_with(row.message)) << run.standardError;
    EXPECT_FALSE(directory.exists("out.csv"));
  }
}

// The loop's own Q from the real sweeps: on 20 m 160 from all the samples and
// from the middle half, where the band's q says 126; the sweeps too narrow or
// cut short for a circle say so.
TEST(CurveSweep, TheRealSweepsGiveTheLoopsOwnQWhereTheyHoldTheDip) {
  ScratchDirectory directory;
  const std::string whole = sweepFileText("20m310322.s1p");
  std::istringstream lines(whole);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  // Two header lines, then 500 samples: the middle 250.
  std::string middle = all[0] + "\n" + all[1] + "\n";
  // Samples 125 to 374, counted from 0, after the two header lines.
  for (std::size_t i = 2 + 125; i < 2 + 375; ++i) middle += all[i] + "\n";
  directory.write("middle.s1p", middle);
  std::vector<std::string> arguments = {"sweep", "1=middle.s1p"};
  for (const std::string band : {"10m", "12m", "15m", "17m", "20m"}) {
    const std::string name = band + "310322.s1p";
    directory.write(name, sweepFileText(name));
    // The argument count doubles as the next step: it is 2 when 10m is added and 6 at 20m. The row
    // of a sweep is its step less one, so middle.s1p is row 0 and the whole 20 m sweep row 5.
    arguments.push_back(std::to_string(arguments.size()) + "=" + name);
  }
  const RunOutput run = runCurve(directory, arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const std::vector<std::vector<std::string>> rows = tableRows(run.standardOutput);
  ASSERT_EQ(rows.size(), 6u);
  const double middleQ = std::stod(rows[0][q0]);
  const double wholeQ = std::stod(rows[5][q0]);
  EXPECT_NEAR(wholeQ, 160, 2) << run.standardOutput;
  // Half of the samples must give the same Q within 5 %: for 160, from 152 to 168.
  EXPECT_NEAR(middleQ / wholeQ, 1, 0.05);
  EXPECT_EQ(rows[5][q], "126");
  // Five characters compare the whole kilohertz and leave the decimals open.
  EXPECT_EQ(rows[5][freqKHz].substr(0, 5), "13993") << "the circle's resonance";
  EXPECT_GT(std::stod(rows[5][coupling]), 1.0) << "over-coupled";
  // The rows of 10m, 12m and 17m.
  for (const std::size_t refused : {1u, 2u, 4u}) {
    SCOPED_TRACE(rows[refused][file]);
    EXPECT_EQ(rows[refused][q0], "");
    EXPECT_EQ(rows[refused][residual], "");
    EXPECT_TRUE(contains(joinedMessages(run.standardError),
                         rows[refused][file] + ": no q0, ql or coupling: the sweep stops short of "
                                               "the dip's half-power point"))
        << run.standardError;
  }
  EXPECT_FALSE(contains(run.standardError, "20m310322.s1p")) << "no note where q0 is given";
}

TEST(CurveSweep, ASweepWithoutADipOrWithTooLittleOfItGivesNoQ0AndSaysWhy) {
  ScratchDirectory directory;
  const Loop loop;
  Loop second = loop;
  // The second dip lies 1.5 widths, 211.5 kHz, above the first: near enough to stand in the same
  // sweep, far enough to be a dip of its own.
  second.resonanceHz += 1.5 * loop.width();
  second.coupling = 0.5;
  // The same Γ at every frequency is a single point in the plane, with no circle through it.
  directory.write("flat.s1p", touchstoneText(14e6, 14.2e6, 201, [](double) {
                    return std::complex<double>(0.3, 0.6);
                  }));
  // The sweep ends 0.2 widths above the resonance, while the half-power point is at 0.5. The dip's
  // bottom is in it, its upper side is not.
  directory.write("edge.s1p", loopText(loop, -3, 0.2, 201));
  // Far from its own resonance each loop's Γ is close to 1. Adding the two and taking 1 away
  // therefore leaves both dips standing, each nearly as it would be alone.
  directory.write(
      "two.s1p",
      touchstoneText(
          loop.resonanceHz - 4 * loop.width(), second.resonanceHz + 4 * loop.width(), 801,
          [&](double hertz) { return loop.at(hertz) + second.at(hertz) - 1.0; }, 0.002));
  // 41 samples over 60.3 widths are 1.5 widths apart. Within 3.5 widths of the resonance there are
  // only five, at about -2.9, -1.4, 0.15, 1.7 and 3.2, where the fit needs seven.
  directory.write("coarse.s1p", loopText(loop, -30, 30.3, 41));
  const RunOutput run = runCurve(directory, {"sweep", "1=flat.s1p", "2=edge.s1p", "3=two.s1p",
                                             "4=coarse.s1p", "-o", "out.csv"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  for (const std::vector<std::string>& row : tableRows(directory.read("out.csv"))) {
    SCOPED_TRACE(row[file]);
    // The four fields joined are empty only if each of them is.
    EXPECT_EQ(row[q0] + row[ql] + row[coupling] + row[residual], "");
  }
  const std::string messages = joinedMessages(run.standardError);
  // The third note stops before the frequency and the fourth starts after the sample count, as
  // those depend on the noise and the fit.
  for (const std::string note :
       {"flat.s1p: no q0, ql or coupling: the reflection shows no dip to fit a Q-circle to",
        "edge.s1p: no q0, ql or coupling: the sweep stops short of the dip's half-power point at "
        "its high end",
        "two.s1p: no q0, ql or coupling: the reflection dips a second time near ",
        " samples lie within 3.5 widths (f_L/Q_L) of the resonance; the Q-circle fit needs at "
        "least "
        "7: sweep more finely or more narrowly"}) {
    EXPECT_TRUE(contains(messages, note)) << note << "\n" << messages;
  }
}

TEST(CurveSweep, ATwoPortFileIsRefused) {
  ScratchDirectory directory;
  directory.write("loop.s2p", "# MHz S MA R 50\n14 0.5 0 0.1 0 0.1 0 0.5 0\n");
  const RunOutput run = runCurve(directory, {"sweep", "1=loop.s2p"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError,
            "tunlin-curve: loop.s2p:2: a 2-port file: save its S11 as a one-port file\n");
  EXPECT_EQ(run.standardOutput, "");
  const RunOutput plot = runCurve(directory, {"plot", "--sweep", "loop.s2p", "-o", "p.svg"});
  EXPECT_EQ(plot.exitStatus, 1);
  EXPECT_FALSE(directory.exists("p.svg"));
}

// A text of the SVG: its element's attributes and its content.
struct SvgText {
  std::string tag;
  std::string content;
};

// The texts come in the document's order, their content as written in the SVG, with any entities
// left escaped.
std::vector<SvgText> svgTexts(const std::string& svg) {
  std::vector<SvgText> texts;
  for (std::size_t at = svg.find("<text"); at != std::string::npos;
       at = svg.find("<text", at + 1)) {
    const std::size_t close = svg.find('>', at);
    const std::size_t end = svg.find("</text>", close);
    texts.push_back({svg.substr(at, close - at), svg.substr(close + 1, end - close - 1)});
  }
  return texts;
}

double attributeOf(const std::string& tag, const std::string& name) {
  // The space before the name keeps y from being found at the end of font-family. A missing
  // attribute gives NaN rather than 0, which would pass for a real position or size.
  const std::size_t at = tag.find(" " + name + "=\"");
  return at == std::string::npos ? std::nan("") : std::stod(tag.substr(at + name.size() + 3));
}

// Every text's box as Inkscape lays it out: id, x, y, width, height.
struct InkBox {
  std::string id;
  double left, top, right, bottom;
};

std::vector<InkBox> inkscapeTextBoxes(const std::string& path) {
  std::vector<InkBox> boxes;
  std::istringstream lines(
      shellOutput(commandLine({"inkscape", "--query-all", path}) + " 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    char id[256];
    double x = 0, y = 0, w = 0, h = 0;
    // Rows of other elements and lines of another shape are passed over. Inkscape makes the id of
    // an element without one from its tag, so a text's id starts with "text". The width of 255
    // leaves room for the terminator in id.
    if (std::sscanf(line.c_str(), "%255[^,],%lf,%lf,%lf,%lf", id, &x, &y, &w, &h) == 5 &&
        std::string_view(id).starts_with("text")) {
      boxes.push_back({id, x, y, x + w, y + h});
    }
  }
  return boxes;
}

// What every picture of a sweep must be: rendered at 1,200 x 600, its texts
// 12 units high or more, no two of their boxes (as Inkscape measures them)
// overlapping.
void expectReadablePicture(const ScratchDirectory& directory, const std::string& svgName) {
  const std::string svg = directory.read(svgName);
  EXPECT_EQ(renderedSize(directory, svgName), std::make_pair(1200u, 600u));
  for (const SvgText& text : svgTexts(svg)) {
    const double size = attributeOf(text.tag, "font-size");
    // A text without a size of its own gives NaN and takes the picture's default, which is checked
    // on its own below.
    EXPECT_TRUE(std::isnan(size) || size >= 12) << text.tag;  // the picture's own is 12
  }
  EXPECT_TRUE(contains(svg, "font-size=\"12\">")) << "the picture's default";
  const std::vector<InkBox> boxes = inkscapeTextBoxes(directory.pathOf(svgName));
  // The messages below pair box i with text i, which holds only while both lists have the same
  // length and order.
  EXPECT_EQ(boxes.size(), svgTexts(svg).size()) << "Inkscape measured every text";
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t k = i + 1; k < boxes.size(); ++k) {
      const InkBox& a = boxes[i];
      const InkBox& b = boxes[k];
      // Strict comparisons: boxes that share just an edge, one ending at 100 and the next starting
      // there, do not overlap.
      const bool overlap =
          a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      EXPECT_FALSE(overlap) << a.id << " and " << b.id << ": '" << svgTexts(svg)[i].content
                            << "' and '" << svgTexts(svg)[k].content << "'";
    }
  }
}

bool picturesCanBeChecked() {
  return commandFound("rsvg-convert") && commandFound("inkscape");
}

TEST(CurveSweep, ThePictureHasTheSmithChartBesideTheSwr) {
  if (!picturesCanBeChecked()) GTEST_SKIP() << "rsvg-convert or inkscape is not installed";
  ScratchDirectory directory;
  directory.write("20m.s1p", sweepFileText("20m310322.s1p"));
  const RunOutput run = runCurve(directory, {"plot", "--sweep", "20m.s1p", "-o", "swr.svg"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const std::string svg = directory.read("swr.svg");
  expectReadablePicture(directory, "swr.svg");

  // The unit circle and the circles of resistance r: centre r/(1 + r) and
  // radius 1/(1 + r) in units of the unit circle's.
  const std::size_t unit = svg.find("<circle class=\"smith-unit\"");
  ASSERT_NE(unit, std::string::npos);
  const std::string unitTag = svg.substr(unit, svg.find('>', unit) - unit);
  const double cx = attributeOf(unitTag, "cx");
  const double radius = attributeOf(unitTag, "r");
  std::vector<std::pair<double, double>> resistances;
  for (std::size_t at = svg.find("<circle class=\"smith-resistance\""); at != std::string::npos;
       at = svg.find("<circle class=\"smith-resistance\"", at + 1)) {
    const std::string tag = svg.substr(at, svg.find('>', at) - at);
    // Brought to the unit circle's centre and radius, the figures do not depend on where the chart
    // stands or how large it is. For r = 0.2 the centre is at 0.167 with radius 0.833; the two
    // always add up to 1, as all these circles touch at the right.
    resistances.emplace_back((attributeOf(tag, "cx") - cx) / radius,
                             attributeOf(tag, "r") / radius);
  }
  ASSERT_EQ(resistances.size(), 5u);
  const double rs[] = {0.2, 0.5, 1, 2, 5};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(resistances[i].first, rs[i] / (1 + rs[i]), 1e-3) << rs[i];
    EXPECT_NEAR(resistances[i].second, 1 / (1 + rs[i]), 1e-3) << rs[i];
  }
  EXPECT_TRUE(contains(svg, "<line class=\"smith-axis\""));
  EXPECT_TRUE(contains(svg, "<path class=\"q-circle\""));
  EXPECT_TRUE(contains(svg, "<circle class=\"smith-resonance\""));
  EXPECT_GT(tunlin::testing::occurrences(svg, "<circle class=\"smith-point\""), 100u);
  // The legend is compared with what the sweep command says of the same file, so the picture and
  // the table must agree down to the rounding.
  const RunOutput table = runCurve(directory, {"sweep", "1=20m.s1p"});
  const std::vector<std::string> row = tableRows(table.standardOutput).at(0);
  std::string legend;
  for (const SvgText& text : svgTexts(svg)) {
    if (contains(text.tag, "legend-text")) legend += text.content + "\n";
  }
  EXPECT_TRUE(contains(legend, "q0 " + row[q0] + ", ql " + row[ql])) << legend;
  EXPECT_TRUE(contains(legend, "coupling " + row[coupling] + ", over-coupled")) << legend;
  EXPECT_TRUE(contains(legend, "resonance " + row[freqKHz] + " kHz")) << legend;
  EXPECT_TRUE(contains(svg, ">width 78.552 kHz at SWR 2, q 126</text>"));
}

// Sweeps whose labels crowd each other: a narrow band at the sweep's end,
// an SWR bound just above the lowest, no band at all, a band past the
// sweep's end, a resonance at the sweep's first sample, a long name; and the
// real sweeps. No two texts overlap in any.
TEST(CurveSweep, NoTwoTextsOfAnyPictureOverlap) {
  if (!picturesCanBeChecked()) GTEST_SKIP() << "rsvg-convert or inkscape is not installed";
  ScratchDirectory directory;
  // Q 900 at coupling 1 is seen as 450, a width of 31.3 kHz. From -60 to 3 widths the sweep runs
  // from 12.22 to 14.19 MHz, with the dip squeezed against its right end.
  Loop sharp;
  sharp.unloadedQ = 900;
  // 125 ohms at the resonance: the SWR never falls below about 2.5, so there is no band at the
  // default bound of 2.
  Loop mismatched;
  mismatched.coupling = 1 / 2.5;
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> options;
  };
  const std::string longName =
      "a/very/long/directory/of/many/sweeps/taken/on/the/loop/in/the/garden/on/a/day/in/"
      "spring/with/the/analyser/and/its/cable/of/five/metres/sweep-of-the-twenty-metre-band.s1p";
  const std::vector<Case> cases = {
      {"narrow.s1p", loopText(sharp, -60, 3, 2001), {}},
      {"bound.s1p", loopText(Loop{}, -3, 3, 301), {"--swr", "1.05"}},
      {"noband.s1p", loopText(mismatched, -3, 3, 301), {}},
      {"past.s1p", loopText(Loop{}, -0.6, 4, 301), {}},
      {"first.s1p", loopText(Loop{}, 0, 4, 301), {}},
      {longName, loopText(Loop{}, -3, 3, 11), {}},
      {"20m-a.s1p", sweepFileText("20m120222.s1p"), {}},
      {"20m-b.s1p", sweepFileText("20m310322.s1p"), {"--swr", "1.2"}},
      {"10m.s1p", sweepFileText("10m310322.s1p"), {}},
  };
  // The long name is a path, and its folders must stand before its sweep is written.
  std::filesystem::create_directories(directory.path() /
                                      std::filesystem::path(longName).parent_path());
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    directory.write(row.name, row.text);
    std::vector<std::string> arguments = {"plot", "--sweep", row.name, "-o", "p.svg"};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    const RunOutput run = runCurve(directory, arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    expectReadablePicture(directory, "p.svg");
  }
}

// The x and y of each point of the SWR's path.
std::vector<std::pair<double, double>> swrPathOf(const std::string& svg) {
  std::vector<std::pair<double, double>> points;
  const std::size_t at = svg.find("<path class=\"swr\"");
  // The 4 skips the space, the d, the equals sign and the quote.
  const std::size_t from = svg.find(" d=\"", at) + 4;
  std::istringstream d(svg.substr(from, svg.find('"', from) - from));
  std::string item;
  while (d >> item) {
    const std::size_t comma = item.find(',');
    // Each item is a command letter with its point, such as M12.5,300: the letter is dropped, and
    // the numbers stand on either side of the comma.
    points.emplace_back(std::stod(item.substr(1, comma - 1)), std::stod(item.substr(comma + 1)));
  }
  return points;
}

// 200,000 samples over a wide sweep with a dip of a few pixel columns: at
// most four points a column, and the dip's lowest among them.
TEST(CurveSweep, ThePictureDrawsAtMostFourPointsAPixelColumnAndKeepsTheDip) {
  ScratchDirectory directory;
  // Q 1000 is seen as 500, so the dip is 28.2 kHz wide in a sweep of 10 MHz, less than 0.3 % of
  // the width. Drawing every n-th sample could step over its bottom.
  Loop loop;
  loop.unloadedQ = 1000;
  directory.write("wide.s1p", touchstoneText(10e6, 20e6, 200'000,
                                             [&loop](double hertz) { return loop.at(hertz); }));
  const RunOutput run = runCurve(directory, {"plot", "--sweep", "wide.s1p", "-o", "p.svg"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const std::string svg = directory.read("p.svg");
  const std::vector<std::pair<double, double>> path = swrPathOf(svg);
  std::map<long, int> perColumn;
  // The small addition keeps an x that was rounded to just under a whole number in the column it
  // belongs to.
  for (const auto& [x, y] : path) ++perColumn[static_cast<long>(std::floor(x + 1e-6))];
  int most = 0;
  for (const auto& [column, count] : perColumn) most = std::max(most, count);
  EXPECT_LE(most, 4);
  EXPECT_LE(path.size(), 4 * perColumn.size());
  // The lowest SWR sits on the axis's bottom, where the SWR is 1.
  const std::size_t area = svg.find("<rect class=\"plot-area\"");
  const std::string tag = svg.substr(area, svg.find('>', area) - area);
  const double bottom = attributeOf(tag, "y") + attributeOf(tag, "height");
  double lowest = 0;
  // In an SVG y grows downwards, so the lowest SWR has the largest y.
  for (const auto& [x, y] : path) lowest = std::max(lowest, y);
  EXPECT_NEAR(lowest, bottom, 0.5) << "the dip is drawn to its bottom";
  // Less than one byte a sample: the picture's size must not grow with the sweep.
  EXPECT_LT(svg.size(), 200'000u);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang says it through __has_feature, GCC through the macro above. The question stands in an #if
// of its own, since a compiler without __has_feature could not parse it in the same condition.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The peak resident size of one run of tunlin-curve in the directory, in
// bytes, its output thrown away; -1 where it fails.
long long peakBytesOf(const ScratchDirectory& directory,
                      const std::vector<std::string>& arguments) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The folder is changed in the child alone; the test's own stays. Each failure before the
    // program starts ends in 127, which the parent turns into -1.
    if (::chdir(directory.path().c_str()) != 0) ::_exit(127);
    FILE* sink = std::freopen("/dev/null", "w", stdout);
    if (sink == nullptr) ::_exit(127);
    std::vector<const char*> argv = {TUNLIN_CURVE_BINARY};
    // The pointers lead into the caller's strings, which outlive the exec; the list must end in a
    // null pointer.
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    ::execv(TUNLIN_CURVE_BINARY, const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child. The figure getrusage keeps for children is the
  // largest of all that have ended, so an earlier, bigger run would hide this one.
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1;
  }
  // Linux counts ru_maxrss in units of 1024 bytes.
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

// A sweep of four million samples: sweep and plot --sweep keep within 32
// bytes a sample and 64 MB (the samples themselves take 24).
TEST(CurveSweep, ALongSweepKeepsWithin32BytesASampleAnd64MB) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own memory is no measure";
  ScratchDirectory directory;
  constexpr long kSamples = 4'000'000;
  const Loop loop;
  directory.write("long.s1p", loopText(loop, -3, 3, kSamples, 0.0));
  // 128,000,000 bytes for the samples and 67,108,864 besides: about 195 million in all.
  const long long bound = 32LL * kSamples + (64LL << 20);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"sweep", "1=long.s1p", "-o", "out.csv"},
        std::vector<std::string>{"plot", "--sweep", "long.s1p", "-o", "long.svg"}}) {
    SCOPED_TRACE(arguments[0]);
    const long long peak = peakBytesOf(directory, arguments);
    // A failed run gives -1, which would otherwise pass as within the bound.
    ASSERT_GT(peak, 0);
    EXPECT_LE(peak, bound) << peak / kSamples << " bytes a sample";
  }
  const std::vector<std::vector<std::string>> rows = tableRows(directory.read("out.csv"));
  ASSERT_EQ(rows.size(), 1u);
  // The Q must still come out right at this length, so that memory is not saved at the cost of the
  // result. The sweep has no noise, hence the narrow tolerance.
  EXPECT_NEAR(std::stod(rows[0][q0]), 200, 0.5);
}

}  // namespace
}  // namespace tunlin::e2e
