// Every line tunlin-curve prints for a reader fits a terminal of 80 columns:
// its help, its reports and tables on the shared data, its errors where the
// files have short names.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "support/curve_file_texts.h"
#include "support/follow_build.h"
#include "support/printed_text.h"
#include "support/text_helpers.h"

namespace tunlin::e2e {
namespace {

using tunlin::testing::fileText;

using testing::columnsOf;

void expectWithin80Columns(const std::string& text, const std::string& stream) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = std::string_view(text).substr(start, end - start);
    EXPECT_LE(columnsOf(line), 80u) << stream << ": " << line;
    start = end + 1;
  }
}

struct Printing {
  std::vector<std::string> arguments;
  int status = 0;
};

TEST(CurveLineWidth, EveryLineItPrintsFitsEightyColumns) {
  ScratchDirectory directory;
  // The shared data under short names, as a user keeps them.
  const std::string data = TUNLIN_SOURCE_DIR "/tests/curve/data/";
  const std::string sweeps = TUNLIN_SOURCE_DIR "/tests/curve/sweep/data/";
  directory.write("40m.csv", fileText(data + "hb9iiu_40m_detailed.csv"));
  directory.write("path.csv", fileText(data + "hb9iiu_full_path.csv"));
  directory.write("sh123.csv", fileText(data + "sh123_calpoints.csv"));
  directory.write("20m-a.s1p", fileText(sweeps + "20m120222.s1p"));
  directory.write("20m-b.s1p", fileText(sweeps + "20m310322.s1p"));
  directory.write("10m.s1p", fileText(sweeps + "10m310322.s1p"));
  directory.write("12m.s1p", fileText(sweeps + "12m310322.s1p"));
  directory.write("map.csv", "step,file\n100,20m-a.s1p\n200,20m-b.s1p\n");
  directory.write("hz.csv", "0,6864038\n15000,6908721\n");
  directory.write("bad.csv", "step,freq_khz\n1000,7074\n2000,7100,up\n");
  directory.write("80loop1.txt", tunlin::testing::linearCurveFile());
  directory.write("cut.txt",
                  tunlin::testing::curveFileHeaderLine() +
                      " 0             20 \r\n 7000          0 \r\n 7050          9 \r\n");

  // A build without Hamlib's header says of each follow that it has none.
  const auto followStatus = [](int status) { return testing::kFollowBuilt ? status : 1; };
  std::vector<Printing> runs = {{{"--help"}}, {{"help"}}, {{"follow", "-l"}, followStatus(0)}};
  for (const std::string command :
       {"fit", "compare", "step", "freq", "plot", "follow", "move", "sweep"}) {
    runs.push_back({{"help", command}});
    runs.push_back({{command, "--help"}});
  }
  for (const std::string points : {"40m.csv", "path.csv", "sh123.csv"}) {
    for (const std::string model : {"auto", "pchip", "linear", "lc"}) {
      runs.push_back({{"fit", points, "--model", model, "-o", "curve.txt"}});
    }
    runs.push_back({{"fit", points, "-o", "curve.txt", "--all", "--jump", "1"}, 1});
    runs.push_back({{"fit", points, "-o", "curve.txt", "--all"}});
    runs.push_back({{"compare", points}});
    runs.push_back({{"compare", points, "--all"}});
    runs.push_back({{"step", "7100", "--points", points, "--error"}, -1});
    runs.push_back({{"freq", "100000", "--points", points, "--error"}, -1});
  }
  const std::vector<Printing> more = {
      {{"fit", "40m.csv", "--direction", "up", "-o", "curve.txt"}},
      {{"compare", "40m.csv", "--direction", "down"}},
      {{"step", "7100", "--error"}},
      // The table is a points file, its lines as long as its files' names:
      // its messages are what a reader sees.
      {{"sweep", "100=20m-a.s1p", "200=10m.s1p", "300=12m.s1p", "-o", "sweeps.csv"}},
      {{"sweep", "--steps", "map.csv", "3=12m.s1p", "-o", "sweeps.csv"}},
      {{"sweep", "20m-a.s1p", "20m-b.s1p"}, 2},
      {{"sweep", "1=20m-a.s1p", "2=./20m-a.s1p"}, 2},
      {{"fit", "none.csv"}, 1},
      {{"fit", "bad.csv"}, 1},
      {{"fit", "hz.csv"}, 1},
      {{"fit", "sh123.csv", "--model", "akima"}, 2},
      {{"fit", "sh123.csv", "--jump", "0"}, 2},
      {{"step", "99999", "--points", "sh123.csv"}, 1},
      {{"freq", "25", "cut.txt"}, 1},
      {{"step", "7000", "--format", "X{stp}"}, 2},
      {{"plot", "--points", "sh123.csv"}, 2},
      {{"follow", "--model", "3073"}, 2},
      {{"follow", "-m", "3073"}, followStatus(2)},
      {{"follow", "-m", "9999"}, 1},
      {{"move", "7100", "--dry-run", "--points", "40m.csv", "--direction", "up"}},
      {{"move", "7299", "--dry-run", "--approach", "down"}},
      {{"move", "7100", "--controller", "/nonexistent/ttyUSB0"}, 1},
      {{"move", "7100", "--controller", "80loop1.txt"}, 2},
      {{"move", "7100", "--controller", "./80loop1.txt"}, 1},
      {{"move", "7100", "--controller", "127.0.0.1:1"}, 1},
      {{"move", "7100", "--dry-run", "--command", "G0 X{step}?"}, 2},
      {{"frobnicate"}, 2},
      {{"help", "frobnicate"}, 2},
  };
  runs.insert(runs.end(), more.begin(), more.end());

  for (const Printing& run : runs) {
    std::string command;
    for (const std::string& argument : run.arguments) command += argument + " ";
    SCOPED_TRACE(command);
    RunOptions options;
    options.program = TUNLIN_CURVE_BINARY;
    options.arguments = run.arguments;
    const RunOutput output = runProgram("", directory, options);
    // -1: the status is no matter here (a frequency may lie outside the curve).
    if (run.status >= 0) {
      EXPECT_EQ(output.exitStatus, run.status) << output.standardError;
    }
    EXPECT_FALSE(output.standardOutput.empty() && output.standardError.empty());
    expectWithin80Columns(output.standardOutput, "standard output");
    expectWithin80Columns(output.standardError, "standard error");
  }
}

}  // namespace
}  // namespace tunlin::e2e
