// Every curve file fit writes is read back by the commands that read curve
// files, and looked up there: random points of every scale and shape, every
// model. Where fit cannot write rows that read back, it refuses and keeps
// the old file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "curve/command/command_inputs.h"
#include "curve/command/command_line.h"
#include "curve/command/commands.h"
#include "curve/command/usage_error.h"
#include "curve/input/curve_error.h"
#include "curve/input/curve_file_reader.h"
#include "curve/input/message_text.h"
#include "curve/model/whole_step.h"
#include "support/curve_file_texts.h"
#include "support/error_message.h"
#include "support/scratch_directory.h"
#include "support/text_helpers.h"
#include "tuning/curve_file_format.h"

namespace tunlin::curve {
namespace {

using tunlin::testing::ScratchDirectory;

// The commands' reports and answers go to /dev/null while it lives.
class QuietStandardOutput {
 public:
  QuietStandardOutput() : saved_(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
  ~QuietStandardOutput() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  QuietStandardOutput(const QuietStandardOutput&) = delete;
  QuietStandardOutput& operator=(const QuietStandardOutput&) = delete;

 private:
  int saved_;
};

int run(const std::vector<std::string>& words) {
  const QuietStandardOutput quiet;
  std::vector<std::string_view> arguments(words.begin(), words.end());
  const CommandLine line = parseCommandLine(arguments);
  switch (line.command) {
    case Command::fit:
      return runFit(line);
    case Command::step:
      return runStep(line);
    case Command::freq:
      return runFreq(line);
    case Command::plot:
      return runPlot(line);
    default:
      throw std::logic_error("not a command of this test");
  }
}

// Points of an ideal loop with noise, at a random scale anywhere a points
// file may hold (1 Hz to 1 THz), rising or falling, some steps measured
// twice: a points file stating its unit.
std::string randomPoints(std::mt19937_64& random) {
  const auto uniform = [&random](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  const auto logUniform = [&](double low, double high) {
    return std::exp(uniform(std::log(low), std::log(high)));
  };
  const int count = std::uniform_int_distribution<int>(2, 24)(random);
  const double span = std::floor(logUniform(1, 2e6));
  const double lowestStep =
      std::floor(uniform(-kCurveFileLargestStep, kCurveFileLargestStep - span));
  const double firstKHz = logUniform(1e-3, 1e9);
  const double lastKHz = std::clamp(firstKHz * logUniform(0.1, 10), 1e-3, 1e9);
  const double noise = logUniform(1e-6, 1e-2);
  std::string text = "step,freq_khz\n";
  for (int i = 0; i < count; ++i) {
    const double share = count == 1 ? 0 : uniform(0, 1);
    const double step = std::round(lowestStep + share * span);
    const double inverseSquare = (1 - share) / (firstKHz * firstKHz) + share / (lastKHz * lastKHz);
    const double kHz =
        std::clamp(1 / std::sqrt(inverseSquare) * (1 + noise * uniform(-1, 1)), 1e-3, 1e9);
    const int times = uniform(0, 1) < 0.1 ? 2 : 1;
    for (int time = 0; time < times; ++time) {
      text += fixedText(step, 0) + "," + numberText(kHz) + "\n";
    }
  }
  return text;
}

// A frequency or step as typed on the command line.
std::string typed(double value) {
  return fixedText(value, 6);
}

struct RoundTrips {
  int written = 0;
  int refused = 0;
  std::vector<std::string> unreadable;  // what went wrong, with the points
};

// The written file read as step, freq, plot and follow read it, and looked
// up at and between rows: the first failure, or nothing. The commands run
// once each (a plot where asked: it looks every sample up, which takes long
// in a sanitizer's build); the other look-ups go to the curve they read.
std::string readBackFailure(const ScratchDirectory& directory, const std::string& file,
                            bool plotted) {
  try {
    const LookupCurve curve = curveFileNamed(file);
    // follow's look-up: the whole curve checked first, then each reading.
    curve.checkStepLookups();
    const CurveFileRows rows = readCurveFile(tunlin::testing::fileText(file), file);
    // The ends, and rows spread over the table.
    const std::size_t count = rows.rows.size();
    for (std::size_t k = 0; k < 8 && k < count; ++k) {
      const std::size_t i = k == 7 ? count - 1 : k * count / 7;
      const CurveFileRow& row = rows.rows[i];
      std::vector<double> kHz = {row.frequencyKHz};
      std::vector<double> steps = {row.step};
      if (i > 0) {
        kHz.push_back((row.frequencyKHz + rows.rows[i - 1].frequencyKHz) / 2);
        steps.push_back(std::floor((row.step + rows.rows[i - 1].step) / 2));
      }
      for (const double f : kHz) {
        if (!curve.covers(f)) return "follow: " + numberText(f) + " kHz not covered";
        nearestWholeStep(curve.stepFor(f));
      }
      for (const double step : steps) curve.frequencyAt(step);
    }
    run({"step", typed(rows.rows.front().frequencyKHz), file});
    run({"freq", typed(rows.rows.back().step), file});
    if (plotted) run({"plot", file, "-o", directory.pathOf("curve.svg")});
  } catch (const CurveError& error) {
    return error.what();
  } catch (const UsageError& error) {
    return std::string("usage: ") + error.what();
  }
  return "";
}

TEST(FitRoundTrip, EveryCurveFileFitWritesReadsBackOrFitRefusesAndKeepsTheOldOne) {
  ScratchDirectory directory;
  const std::string points = directory.pathOf("points.csv");
  const std::string file = directory.pathOf("80loop1.txt");
  const std::string oldFile = tunlin::testing::defaultCurveFile();
  std::mt19937_64 random(31);
  const std::vector<std::string> models = {"auto",  "linear", "linear-1/f2",
                                           "pchip", "spline", "lc"};
  RoundTrips trips;
  constexpr int kSets = 60;
  for (int set = 0; set < kSets; ++set) {
    const std::string text = randomPoints(random);
    directory.write("points.csv", text);
    for (std::size_t m = 0; m < models.size(); ++m) {
      const std::string& model = models[m];
      directory.write("80loop1.txt", oldFile);
      try {
        run({"fit", points, "--model", model, "-o", file});
      } catch (const CurveError&) {
        ++trips.refused;
        EXPECT_EQ(directory.read("80loop1.txt"), oldFile) << "a refused fit keeps the old file";
        continue;
      }
      ++trips.written;
      // Each set plotted with one model, the models in turn.
      const std::string failure =
          readBackFailure(directory, file, m == static_cast<std::size_t>(set) % models.size());
      if (!failure.empty()) trips.unreadable.push_back(model + ": " + failure + "\n" + text);
    }
  }
  EXPECT_TRUE(trips.unreadable.empty())
      << trips.unreadable.size() << " of " << trips.written << " files unreadable ("
      << trips.refused << " fits refused); the first:\n"
      << trips.unreadable.front();
  // The property says little if fit refused most sets.
  EXPECT_GT(trips.written, trips.refused);
}

// A 2200 m loop's points in MHz without a unit: the curve file would hold
// 0 kHz rows.
TEST(FitRoundTrip, RowsOfZeroKHzAreRefusedPointingToTheUnit) {
  ScratchDirectory directory;
  directory.write("lf.csv", "0,0.1357\n500,0.1365\n1000,0.1378\n");
  const std::string oldFile = tunlin::testing::defaultCurveFile();
  directory.write("80loop1.txt", oldFile);
  const std::vector<std::string> fit = {"fit", directory.pathOf("lf.csv"), "-o",
                                        directory.pathOf("80loop1.txt")};
  EXPECT_EQ(tunlin::testing::errorMessageOf<CurveError>([&] { run(fit); }),
            "a curve file holds whole kHz, and the curve at step 0 would be written as 0 kHz, "
            "which no command reads: the points, read as kHz, go down to 0.1357 kHz; if they are "
            "in MHz, --unit MHz or a header naming the unit reads them so");
  EXPECT_EQ(directory.read("80loop1.txt"), oldFile);
  std::vector<std::string> inMegaHertz = fit;
  inMegaHertz.insert(inMegaHertz.end(), {"--unit", "MHz"});
  EXPECT_EQ(run(inMegaHertz), 0);
  EXPECT_EQ(readCurveFile(directory.read("80loop1.txt"), "80loop1.txt").rows.front().frequencyKHz,
            136);
}

}  // namespace
}  // namespace tunlin::curve
