// tunlin-curve as a user runs it: arguments, files, standard streams and
// exit statuses; its picture rendered by a real SVG renderer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/host_commands.h"
#include "e2e/run_binary.h"
#include "support/curve_file_texts.h"
#include "support/fixture_files.h"
#include "support/follow_build.h"
#include "support/joined_messages.h"
#include "support/shell_commands.h"
#include "tuning/curve_file_format.h"
#include "tuning/version.h"

namespace tunlin::e2e {
namespace {

using testing::commandFound;
using testing::dataFilePath;
using testing::sweepFilePath;
using testing::sweepFileText;

std::string twoBandEdges() {
  return "# the defaults of tunlin as two measured points\n0,3304\n545,6083\n";
}

TEST(CurveCommands, FitWritesTheCurveFileAndReportsOnStandardOutput) {
  ScratchDirectory directory;
  const RunOutput run = runCurve(directory, {"fit", dataFilePath("hb9iiu_40m_detailed.csv")});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  EXPECT_NE(run.standardOutput.find("Points: 31 in "), std::string::npos) << run.standardOutput;
  EXPECT_NE(run.standardOutput.find("RMS error kHz"), std::string::npos);
  const std::string file = directory.read(kCurveFileName);
  // auto chooses the smoothing spline for this sweep: its ends are smoothed
  // too (6990.818 and 7350.264 kHz measured).
  EXPECT_TRUE(file.starts_with(testing::curveFileHeaderLine() +
                               " 51769         157129 \r\n 6990          51769 \r\n"))
      << file.substr(0, 80);
  EXPECT_TRUE(file.ends_with(" 7351          157129 \r\n"));
  EXPECT_EQ(directory.entries(), std::vector<std::string>{std::string(kCurveFileName)});
}

TEST(CurveCommands, FitToStandardOutputSendsTheReportToStandardError) {
  ScratchDirectory directory;
  const RunOutput run =
      runCurve(directory, {"fit", "-", "--model", "lc", "--jump=50", "-o", "-"}, twoBandEdges());
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, testing::defaultCurveFile());
  EXPECT_NE(run.standardError.find("by tunlin's own calculation"), std::string::npos)
      << run.standardError;
  EXPECT_FALSE(directory.exists(kCurveFileName));
}

TEST(CurveCommands, LcOfTwoBandEdgesIsTheFileTunlinWrites) {
  ScratchDirectory tunlinRun;
  ASSERT_EQ(runProgram("yk", tunlinRun).exitStatus, 0);
  ScratchDirectory directory;
  directory.write("edges.csv", twoBandEdges());
  const RunOutput run =
      runCurve(directory, {"fit", "edges.csv", "--model", "lc", "--jump", "50", "--cmax", "120"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(directory.read(kCurveFileName), tunlinRun.read(kCurveFileName));
}

TEST(CurveCommands, StepAndFreqLookUpTheCurveFile) {
  ScratchDirectory directory;
  ASSERT_EQ(runProgram("yk", directory).exitStatus, 0);
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
  };
  const Case cases[] = {
      {{"step", "3304"}, "0\n"},      {{"step", "6083"}, "545\n"},
      {{"step", "3360"}, "25\n"},  // half way between the rows of 3304 and 3416 kHz
      {{"freq", "25"}, "3360.000\n"}, {{"freq", "545", kCurveFileName.data()}, "6083.000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
    const RunOutput run = runCurve(directory, c.arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, c.output);
    EXPECT_EQ(run.standardError, "");
  }
}

// A typed frequency is in kHz unless it carries its unit; --unit is the
// points' unit alone, and a message says so where that may have misled.
TEST(CurveCommands, ATypedFrequencyCarriesItsUnit) {
  ScratchDirectory directory;
  ASSERT_EQ(runProgram("yk", directory).exitStatus, 0);
  directory.write("mhz.csv", "0,3.304\n545,6.083\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output;
  };
  const std::string points = directory.pathOf("mhz.csv");
  const Case cases[] = {
      {{"step", "3360"}, 0, "25\n"},
      {{"step", "3.36MHz"}, 0, "25\n"},
      {{"step", "3.36 mhz"}, 0, "25\n"},
      {{"step", "3360kHz"}, 0, "25\n"},
      {{"step", "3360000Hz"}, 0, "25\n"},
      {{"step", "3.36e3"}, 0, "25\n"},  // the points files' number forms
      {{"freq", "2.5e1"}, 0, "3360.000\n"},
      {{"move", "3.36MHz", "--controller", "/dev/ttyUSB9", "--dry-run"}, 0, "G21 G90\nG0 X25\n"},
      // By straight lines in f between the two points.
      {{"step", "3.36MHz", "--points", points, "--unit", "MHz", "--model", "linear"}, 0, "11\n"},
      {{"step", "3.36", "--points", points, "--unit", "MHz"},
       1,
       "tunlin-curve: " + points +
           ": 3.36 kHz lies outside the curve, which runs from 3304 to 6083 kHz; a frequency "
           "typed without a unit is in kHz, whatever --unit MHz says of the points: type "
           "3.36MHz for MHz\n"},
      {{"step", "3.36  MHz"},
       2,
       "tunlin-curve: step wants a positive frequency in kHz, or with its unit after it "
       "(7.074MHz), not '3.36  MHz'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    const RunOutput run = runCurve(directory, c.arguments);
    EXPECT_EQ(run.exitStatus, c.status);
    if (c.status == 0) {
      EXPECT_EQ(run.standardOutput, c.output);
      EXPECT_EQ(run.standardError, "");
    } else {
      EXPECT_EQ(testing::joinedMessages(run.standardError).substr(0, c.output.size()), c.output);
    }
  }
}

TEST(CurveCommands, StepFromThePointsWithAModel) {
  ScratchDirectory directory;
  const std::string points = dataFilePath("hb9iiu_full_path.csv");
  const RunOutput pchip =
      runCurve(directory, {"step", "7000.792", "--points", points, "--model", "pchip"});
  EXPECT_EQ(pchip.standardOutput, "55000\n") << "a measured point is met exactly";
  const RunOutput lc = runCurve(directory, {"freq", "10000", "--points", points, "--model", "lc"});
  EXPECT_EQ(lc.standardOutput, "6864.038\n") << "lc passes through the lowest step";
}

// A formatted line holds the step the plain line gives and the frequency
// asked for, from a curve file and from points alike.
TEST(CurveCommands, StepFormatsItsLineForAController) {
  ScratchDirectory directory;
  ASSERT_EQ(runProgram("yk", directory).exitStatus, 0);
  const std::string points = dataFilePath("hb9iiu_full_path.csv");
  const std::vector<std::vector<std::string>> lookUps = {
      {"step", "3360"}, {"step", "6083"}, {"step", "7074.5", "--points", points}};
  for (const std::vector<std::string>& lookUp : lookUps) {
    SCOPED_TRACE(lookUp[1]);
    const RunOutput plain = runCurve(directory, lookUp);
    ASSERT_EQ(plain.exitStatus, 0) << plain.standardError;
    std::vector<std::string> arguments = lookUp;
    arguments.insert(arguments.end(), {"--format", "G0 X{step} F{khz} {{}}\\n"});
    const RunOutput formatted = runCurve(directory, arguments);
    EXPECT_EQ(formatted.exitStatus, 0) << formatted.standardError;
    const std::string step = plain.standardOutput.substr(0, plain.standardOutput.size() - 1);
    const std::string kHz =
        lookUp[1].find('.') == std::string::npos ? lookUp[1] + ".000" : lookUp[1] + "00";
    EXPECT_EQ(formatted.standardOutput, "G0 X" + step + " F" + kHz + " {}\\n\n");
  }
  // With --error, {error} is the uncertainty the plain line shows after its sign.
  const RunOutput withError =
      runCurve(directory, {"step", "7074.5", "--points", points, "--error"});
  ASSERT_EQ(withError.exitStatus, 0) << withError.standardError;
  const std::string& shown = withError.standardOutput;
  const std::string step = shown.substr(0, shown.find(' '));
  const std::string error = shown.substr(shown.find_last_not_of("0123456789\n") + 1);
  const RunOutput formattedError = runCurve(
      directory, {"step", "7074.5", "--points", points, "--error", "--format", "M{step} E{error}"});
  EXPECT_EQ(formattedError.standardOutput, "M" + step + " E" + error);
  EXPECT_NE(error, "\n");

  const RunOutput refused = runCurve(directory, {"step", "3360", "--format", "X{step"});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_EQ(refused.standardOutput, "");
  EXPECT_TRUE(refused.standardError.starts_with(
      "tunlin-curve: --format has a '{' without its '}'; {{ is a brace\n"))
      << refused.standardError;
}

TEST(CurveCommands, ErrorsSayWhatIsWrongAndWriteNothing) {
  const std::string good = "1=" + sweepFilePath("20m310322.s1p");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"missing file",
       {"fit", "none.csv"},
       "",
       1,
       "tunlin-curve: cannot read none.csv: No such file or directory\n"},
      {"not a number",
       {"fit", "-"},
       "0,3304\n10,abc\n545,6083\n",
       1,
       "tunlin-curve: standard input:2: "},
      {"one step", {"fit", "-"}, "5,3304\n5,3305\n", 1, "tunlin-curve: standard input: "},
      {"zero frequency", {"fit", "-"}, "0,0\n545,6083\n", 1, "tunlin-curve: standard input:1: "},
      {"outside the curve",
       {"step", "9000", "--points", "-"},
       twoBandEdges(),
       1,
       "tunlin-curve: standard input: 9000 kHz lies outside the curve, which runs from 3304 "
       "to 6083 kHz\n"},
      {"a jump too small", {"fit", "-", "--jump", "0"}, "", 2, "tunlin-curve: --jump wants "},
      {"a frequency that is no number",
       {"step", "7,1", "--points", "-"},
       twoBandEdges(),
       2,
       "tunlin-curve: step wants a positive frequency in kHz, or with its unit after it "
       "(7.074MHz), not '7,1'\n"},
      {"unknown option",
       {"fit", "-", "--colour"},
       "",
       2,
       "tunlin-curve: unknown option '--colour'\nTry 'tunlin-curve --help' for more "
       "information.\n"},
      {"unknown model",
       {"fit", "-", "--model", "akima"},
       twoBandEdges(),
       2,
       "tunlin-curve: --model wants auto, linear, linear-1/f2, pchip, spline or lc, not "
       "'akima'\n"},
      {"a jump that passes the rows",
       {"fit", "-", "--jump", "1"},
       "0,3304\n4000,6083\n",
       1,
       "tunlin-curve: a jump of 1 step gives more than 1498 rows from step 0 to 4000; the "
       "smallest jump that fits is 3\n"},
      {"a NaN in the second file",
       {"sweep", good, "2=-", "-o", "out.csv"},
       "# MHz S RI\n14.0 0.5 0\n14.1 NaN 0\n14.2 0.5 0\n",
       1,
       "tunlin-curve: standard input:3: not a finite number: 'NaN'\n"},
      {"a missing file",
       {"sweep", good, "2=none.s1p", "-o", "out.csv"},
       "",
       1,
       "tunlin-curve: cannot read none.s1p: No such file or directory\n"},
      {"every sample reflects all",
       {"sweep", "5=-"},
       "# Hz S RI\n1 1 0\n2 0 1\n3 -1 0\n",
       1,
       "tunlin-curve: standard input: no resonance: the reflection coefficient's magnitude is 1 "
       "or more at every frequency\n"},
      {"a name that says no step",
       {"sweep", good, "-"},
       "",
       2,
       "tunlin-curve: '-' says no step: give it as STEP=FILE, in a step map (--steps MAP.csv, "
       "lines of step,file), or in the file's name (1250.s1p, step1250.s1p); the last digits of "
       "a name no longer count\n"},
      {"an SWR bound of 1", {"sweep", good, "--swr", "1"}, "", 2, "tunlin-curve: --swr wants "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    const RunOutput run = runCurve(directory, c.arguments, c.input);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_TRUE(testing::joinedMessages(run.standardError).starts_with(c.message))
        << run.standardError;
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_TRUE(directory.entries().empty()) << "no output file";
  }
}

TEST(CurveCommands, TheCurveFileIsReplacedWholeOrNotAtAll) {
  ScratchDirectory directory;
  const std::string old =
      testing::curveFileHeaderLine() + " 0             1 \r\n 7000          0 \r\n";
  directory.write(kCurveFileName, old);
  const RunOutput failed = runCurve(directory, {"fit", "-"}, "0,7000\n1,x\n");
  EXPECT_EQ(failed.exitStatus, 1);
  EXPECT_EQ(directory.read(kCurveFileName), old) << "an error leaves the old file";

  const RunOutput full = runCurve(directory, {"fit", "-", "-o", "/dev/full"}, twoBandEdges());
  EXPECT_EQ(full.exitStatus, 1);
  EXPECT_EQ(full.standardError, "tunlin-curve: cannot write /dev/full: No space left on device\n");
  EXPECT_EQ(full.standardOutput, "") << "no report of a file that was not written";

  const RunOutput fitted = runCurve(directory, {"fit", "-", "--jump", "100"}, twoBandEdges());
  ASSERT_EQ(fitted.exitStatus, 0) << fitted.standardError;
  EXPECT_TRUE(directory.read(kCurveFileName)
                  .starts_with(testing::curveFileHeaderLine() + " 0             545 "));
  EXPECT_EQ(directory.entries(), std::vector<std::string>{std::string(kCurveFileName)})
      << "no temporary left";
}

TEST(CurveCommands, FitCommitsItsCurveFileOnlyOnceTheReportIsOut) {
  ScratchDirectory directory;
  const std::string old =
      testing::curveFileHeaderLine() + " 0             1 \r\n 7000          0 \r\n";
  directory.write("nf.txt", old);
  RunOptions options;
  options.program = TUNLIN_CURVE_BINARY;
  options.arguments = {"fit", "-", "-o", "nf.txt"};
  options.outputFile = "/dev/full";
  const RunOutput run = runProgram(twoBandEdges(), directory, options);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError,
            "tunlin-curve: cannot write standard output: No space left on device\n");
  EXPECT_EQ(directory.read("nf.txt"), old);
  EXPECT_EQ(directory.entries(), std::vector<std::string>{"nf.txt"}) << "no temporary left";
}

// Feeds a FIFO with a head and then a pattern over and over, until its
// reader goes; counts the bytes it took.
class EndlessFifo {
 public:
  EndlessFifo(const ScratchDirectory& directory, std::string head, std::string pattern)
      : path_(directory.pathOf("fifo")) {
    ::signal(SIGPIPE, SIG_IGN);
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    writer_ = std::thread([this, head = std::move(head), pattern = std::move(pattern)] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      int fd = -1;
      while (fd < 0 && std::chrono::steady_clock::now() < end) {
        fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // ENXIO: no reader yet
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (fd < 0) return;
      ::fcntl(fd, F_SETFL, 0);
      std::string block = head;
      while (std::chrono::steady_clock::now() < end) {
        while (block.size() < 65536) block += pattern;
        const ssize_t count = ::write(fd, block.data(), block.size());
        if (count <= 0) break;
        taken_ += static_cast<std::size_t>(count);
        block.erase(0, static_cast<std::size_t>(count));
      }
      ::close(fd);
    });
  }
  ~EndlessFifo() {
    if (writer_.joinable()) writer_.join();
  }
  std::size_t taken() {
    writer_.join();
    return taken_;
  }

 private:
  std::string path_;
  std::thread writer_;
  std::size_t taken_ = 0;
};

TEST(CurveCommands, AFileWithoutBoundsEndsInAnErrorNamingItsLine) {
  const std::string zeros(1, '\0');
  const std::string curveHead = testing::curveFileHeaderLine() + " 0             100 \r\n";
  const std::string longRow = std::string(4000, ' ') + " 3304          0 \r\n";
  struct Case {
    std::string label;
    std::vector<std::string> arguments;
    std::string input;                    // on standard input
    std::optional<std::string> fifoHead;  // a FIFO named "fifo" instead
    std::string fifoPattern;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a curve file of /dev/zero",
       {"step", "7000", "/dev/zero"},
       "",
       {},
       "",
       "tunlin-curve: /dev/zero:1: a line longer than 4096 bytes: '\\x00\\x00"},
      {"a points file of /dev/zero",
       {"fit", "/dev/zero"},
       "",
       {},
       "",
       "tunlin-curve: /dev/zero:1: a line longer than 4096 bytes: '\\x00\\x00"},
      {"a sweep file of /dev/zero",
       {"sweep", "1000=/dev/zero"},
       "",
       {},
       "",
       "tunlin-curve: /dev/zero:1: a line longer than 4096 bytes: '\\x00\\x00"},
      {"zeros on standard input",
       {"fit", "-"},
       std::string(1 << 20, '\0'),
       {},
       "",
       "tunlin-curve: standard input:1: a line longer than 4096 bytes: '\\x00\\x00"},
      {"zeros from a FIFO",
       {"fit", "fifo"},
       "",
       "",
       zeros,
       "tunlin-curve: fifo:1: a line longer than 4096 bytes: '\\x00\\x00"},
      {"a curve file from a FIFO without end",
       {"freq", "50", "fifo"},
       "",
       curveHead,
       longRow,
       "tunlin-curve: fifo:17: the file goes on past "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDirectory directory;
    std::optional<EndlessFifo> fifo;
    if (c.fifoHead) fifo.emplace(directory, *c.fifoHead, c.fifoPattern);
    const RunOutput run = runCurve(directory, c.arguments, c.input);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(testing::joinedMessages(run.standardError).starts_with(c.message))
        << run.standardError.substr(0, 200);
    EXPECT_FALSE(directory.exists(kCurveFileName));
    // What the program read, and the pipe's buffer.
    if (fifo) {
      EXPECT_LT(fifo->taken(), 1u << 20);
    }
  }
}

TEST(CurveCommands, ACurveFileMustAgreeWithItself) {
  ScratchDirectory directory;
  const std::string head = testing::curveFileHeaderLine() + " 0             20 \r\n";
  directory.write("outside.txt", head + " 3304          0 \r\n 3400          5000 \r\n");
  directory.write("cut.txt",
                  head + " 3304          0 \r\n 3350          5 \r\n 3400          9 \r\n");
  directory.write("zero.txt", head + " 3304          0 \r\n-7050          20 \r\n");
  directory.write("turning.txt", head +
                                     " 3304          0 \r\n 3416          5 \r\n"
                                     " 3400          10 \r\n 3500          20 \r\n");
  // tunlin's own table whose 16-bit step counter wrapped round.
  ASSERT_EQ(runProgram("n-32760\r3304\r-12768\r6083\r120\r14\ryy", directory).exitStatus, 0);
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  std::vector<Case> cases = {
      {{"step", "7050", "outside.txt"},
       "outside.txt:4: step 5000 lies outside the steps 0 to 20 of the header\n"},
      {{"freq", "15", "cut.txt"},
       "cut.txt:5: the last row is at step 9, not at the header's second step 20, so the file is "
       "cut short\n"},
      {{"freq", "10", "zero.txt"},
       "zero.txt:4: a frequency not above 0, which no curve has: '-7050          20 '\n"},
      {{"step", "3500"},
       "80loop1.txt:1432: step -12754 lies outside the steps -32760 to -12768 of the header: "
       "tunlin's 16-bit step counter wrapped round while it made this table, so its rows are no "
       "curve\n"},
  };
  if (testing::kFollowBuilt) {
    // Before the first reading, where no radio answers.
    cases.push_back(
        {{"follow", "--rig-file", "127.0.0.1:1", "turning.txt"},
         "turning.txt:5: the frequency turns back here, so the curve gives no single answer\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RunOutput run = runCurve(directory, c.arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(testing::joinedMessages(run.standardError), "tunlin-curve: " + c.message);
    EXPECT_EQ(run.standardOutput, "");
  }
}

TEST(CurveCommands, TheGapOfATableCutAtItsCapacityHasNoAnswerAndIsDrawnAsAGap) {
  ScratchDirectory directory;
  ASSERT_EQ(runProgram("n0\r3304\r32767\r6083\r120\r1\ryy", directory).exitStatus, 0);
  const std::string gap =
      " lies in the gap of a table cut at its 1499 rows: it has no rows between step 1497 (3359 "
      "kHz) and step 32767 (6083 kHz)\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"step", "4000"}, 1, "", "tunlin-curve: 80loop1.txt: 4000 kHz" + gap},
      {{"freq", "20000"}, 1, "", "tunlin-curve: 80loop1.txt: step 20000" + gap},
      {{"freq", "1497"}, 0, "3359.000\n", ""},
      {{"step", "6083"}, 0, "32767\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    const RunOutput run = runCurve(directory, c.arguments);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.standardOutput, c.output);
    EXPECT_EQ(testing::joinedMessages(run.standardError), c.error);
  }
  ASSERT_EQ(runCurve(directory, {"plot", "-o", "cut.svg"}).exitStatus, 0);
  const std::string svg = directory.read("cut.svg");
  const std::size_t curve = svg.find("<path class=\"curve\"");
  ASSERT_NE(curve, std::string::npos);
  const std::string path = svg.substr(curve, svg.find("/>", curve) - curve);
  EXPECT_EQ(std::count(path.begin(), path.end(), 'M'), 2) << "two pieces, nothing across the gap";
}

TEST(CurveCommands, APictureOfAFileNameThatIsNoUtf8StillParses) {
  if (!commandFound("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
  ScratchDirectory directory;
  ASSERT_EQ(runProgram("yk", directory).exitStatus, 0);
  const std::string name = "bad\xff\xc3name<&>.txt";
  std::filesystem::rename(directory.path() / kCurveFileName, directory.path() / name);
  const RunOutput run = runCurve(directory, {"plot", name, "-o", "p.svg"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_NE(
      directory.read("p.svg").find(">bad\xEF\xBF\xBD\xEF\xBF\xBDname&lt;&amp;&gt;.txt</text>"),
      std::string::npos);
  const std::string svg = (directory.path() / "p.svg").string();
  const std::string png = (directory.path() / "p.png").string();
  EXPECT_EQ(std::system(("rsvg-convert '" + svg + "' -o '" + png + "' 2>/dev/null").c_str()), 0);
}

TEST(CurveCommands, FollowListsTheRadiosAndWantsADeviceForADirectOne) {
  if (!testing::kFollowBuilt) GTEST_SKIP() << testing::kNoFollowBuilt;
  ScratchDirectory directory;
  const RunOutput list = runCurve(directory, {"follow", "--list-rigs"});
  EXPECT_EQ(list.exitStatus, 0) << list.standardError;
  EXPECT_NE(list.standardOutput.find("     2  Hamlib"), std::string::npos) << list.standardOutput;
  EXPECT_NE(list.standardOutput.find("NET rigctl\n"), std::string::npos);

  ASSERT_EQ(runProgram("yk", directory).exitStatus, 0);
  const RunOutput direct = runCurve(directory, {"follow", "--rig-model", "3073"});
  EXPECT_EQ(direct.exitStatus, 2);
  EXPECT_TRUE(testing::joinedMessages(direct.standardError)
                  .starts_with("tunlin-curve: rig model 3073 (Icom IC-7300) is on a serial port: "
                               "-r/--rig-file names "
                               "its device"))
      << direct.standardError;
  // An unknown model is told first, with a device or without.
  for (const bool withDevice : {true, false}) {
    SCOPED_TRACE(withDevice);
    std::vector<std::string> arguments = {"follow", "--rig-model", "999999"};
    if (withDevice) arguments.insert(arguments.end(), {"--rig-file", "/dev/null"});
    const RunOutput unknown = runCurve(directory, arguments);
    EXPECT_EQ(unknown.exitStatus, 1);
    EXPECT_EQ(unknown.standardError, "tunlin-curve: Hamlib has no rig model 999999\n");
    EXPECT_EQ(unknown.standardOutput, "");
  }
}

TEST(CurveCommands, HelpAndVersion) {
  ScratchDirectory directory;
  const RunOutput version = runCurve(directory, {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.standardOutput, "tunlin-curve " + std::string(kVersionNumber) + "\n");
  const RunOutput help = runCurve(directory, {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.standardOutput.find("Usage:\n  tunlin-curve fit POINTS"), std::string::npos);
  EXPECT_NE(help.standardOutput.find("1/f^2"), std::string::npos) << "says how pieces are laid";
  EXPECT_EQ(runCurve(directory, {"help"}).standardOutput, help.standardOutput);
  EXPECT_EQ(runCurve(directory, {}).exitStatus, 2);
  for (const std::string command : {"fit", "compare", "step", "freq", "plot", "follow", "sweep"}) {
    SCOPED_TRACE(command);
    const RunOutput commandHelp = runCurve(directory, {"help", command});
    EXPECT_EQ(commandHelp.exitStatus, 0);
    EXPECT_TRUE(commandHelp.standardOutput.starts_with("Usage: tunlin-curve " + command + " "))
        << commandHelp.standardOutput;
    EXPECT_NE(commandHelp.standardOutput.find("\nOptions:\n"), std::string::npos);
    EXPECT_EQ(runCurve(directory, {command, "--help"}).standardOutput, commandHelp.standardOutput);
  }
  const RunOutput unknown = runCurve(directory, {"help", "draw"});
  EXPECT_EQ(unknown.exitStatus, 2);
  EXPECT_TRUE(unknown.standardError.starts_with("tunlin-curve: help knows no command 'draw'; "))
      << unknown.standardError;
}

// What a command's line lacks is named, with the command's usage, as help
// lists it, and its help to try; a slip of a command's or an option's name
// gets the name it was near.
TEST(CurveCommands, AUsageErrorNamesWhatIsMissingOrTheNameMeant) {
  ScratchDirectory directory;
  const RunOutput fit = runCurve(directory, {"fit"});
  EXPECT_EQ(fit.exitStatus, 2);
  const std::string usage = runCurve(directory, {"help"}).standardOutput;
  const std::size_t fitUsage = usage.find("  tunlin-curve fit ");
  const std::string fitUsageLines =
      usage.substr(fitUsage, usage.find("  tunlin-curve compare ") - fitUsage);
  EXPECT_EQ(fit.standardError, "tunlin-curve: fit: no points file given; usage:\n" + fitUsageLines +
                                   "Try 'tunlin-curve help fit' for more information.\n");
  const RunOutput slip = runCurve(directory, {"fti", "points.csv"});
  EXPECT_EQ(slip.exitStatus, 2);
  EXPECT_EQ(slip.standardError,
            "tunlin-curve: unknown command 'fti'; did you mean 'fit'?\n"
            "Try 'tunlin-curve --help' for more information.\n");
  EXPECT_EQ(runCurve(directory, {"step", "7074", "--pionts", "p.csv"}).standardError,
            "tunlin-curve: unknown option '--pionts'; did you mean '--points'?\n"
            "Try 'tunlin-curve --help' for more information.\n");
}

// The numbers of one attribute of every element of a class in an SVG text.
std::vector<double> attributeValues(const std::string& svg, const std::string& element,
                                    const std::string& cssClass, const std::string& attribute) {
  std::vector<double> values;
  const std::string start = "<" + element + " class=\"" + cssClass + "\"";
  const std::string name = " " + attribute + "=\"";
  for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
    const std::string tag = svg.substr(at, svg.find('>', at) - at);
    const std::size_t value = tag.find(name);
    if (value != std::string::npos) values.push_back(std::stod(tag.substr(value + name.size())));
  }
  return values;
}

TEST(CurveCommands, ThePictureRendersAndItsPointsLieInThePlot) {
  if (!commandFound("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
  ScratchDirectory directory;
  const RunOutput run = runCurve(
      directory, {"plot", "--points", dataFilePath("sh123_calpoints.csv"), "-o", "curve.svg"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const std::string svg = directory.read("curve.svg");
  ASSERT_TRUE(svg.starts_with("<svg") || svg.starts_with("<?xml")) << svg.substr(0, 80);

  const std::vector<double> areaX = attributeValues(svg, "rect", "plot-area", "x");
  const std::vector<double> areaY = attributeValues(svg, "rect", "plot-area", "y");
  const std::vector<double> areaWidth = attributeValues(svg, "rect", "plot-area", "width");
  const std::vector<double> areaHeight = attributeValues(svg, "rect", "plot-area", "height");
  ASSERT_EQ(areaX.size(), 1u);
  const std::vector<double> pointX = attributeValues(svg, "circle", "point", "cx");
  const std::vector<double> pointY = attributeValues(svg, "circle", "point", "cy");
  ASSERT_FALSE(pointX.empty());
  for (std::size_t i = 0; i < pointX.size(); ++i) {
    EXPECT_GE(pointX[i], areaX[0]);
    EXPECT_LE(pointX[i], areaX[0] + areaWidth[0]);
    EXPECT_GE(pointY[i], areaY[0]);
    EXPECT_LE(pointY[i], areaY[0] + areaHeight[0]);
  }

  EXPECT_EQ(renderedSize(directory, "curve.svg"), std::make_pair(800u, 600u));
}

// The texts of one class of an SVG, in order.
std::vector<std::string> textsOfClass(const std::string& svg, const std::string& cssClass) {
  std::vector<std::string> texts;
  const std::string start = "<text class=\"" + cssClass + "\"";
  for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
    const std::size_t from = svg.find('>', at) + 1;
    texts.push_back(svg.substr(from, svg.find("</text>", from) - from));
  }
  return texts;
}

// The x of every move and line point of the path of a class, split at moves.
std::vector<std::vector<double>> pathPieces(const std::string& svg, const std::string& cssClass) {
  std::vector<std::vector<double>> pieces;
  const std::size_t at = svg.find("<path class=\"" + cssClass + "\"");
  if (at == std::string::npos) return pieces;
  const std::size_t from = svg.find(" d=\"", at) + 4;
  std::istringstream d(svg.substr(from, svg.find('"', from) - from));
  std::string item;
  while (d >> item) {
    if (item[0] == 'M') pieces.emplace_back();
    pieces.back().push_back(std::stod(item.substr(1)));
  }
  return pieces;
}

// The picture of a curve file beside its points: a title naming both and
// the model, a legend of what is drawn, the curve dashed where the points
// leave it a guess (between sh123's band clusters), as rsvg-convert draws it.
TEST(CurveCommands, ThePictureSaysWhatItDrawsAndDashesTheCurveWhereItIsAGuess) {
  if (!commandFound("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
  ScratchDirectory directory;
  directory.write("sh123.csv", testing::dataFileText("sh123_calpoints.csv"));
  ASSERT_EQ(runCurve(directory, {"fit", "sh123.csv"}).exitStatus, 0);
  const RunOutput run = runCurve(
      directory, {"plot", std::string(kCurveFileName), "--points", "sh123.csv", "-o", "curve.svg"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const std::string svg = directory.read("curve.svg");

  const std::vector<std::string> titles = textsOfClass(svg, "title");
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_NE(titles[0].find(std::string(kCurveFileName)), std::string::npos) << titles[0];
  EXPECT_NE(titles[0].find("sh123.csv"), std::string::npos) << titles[0];
  EXPECT_NE(titles[0].find(", chosen by auto"), std::string::npos) << titles[0];
  EXPECT_EQ(
      textsOfClass(svg, "legend-text"),
      (std::vector<std::string>{
          "measured points (23)", "the curve file " + std::string(kCurveFileName),
          "dashed: a guess, no point measured over a tenth of the steps",
          "band: how far a look-up may be off", "leave-one-out error of each point (below)"}));

  // Dashed exactly over the gaps between neighbouring points wider than a
  // tenth of the curve's steps, and solid elsewhere.
  std::vector<double> pointX = attributeValues(svg, "circle", "point", "cx");
  std::sort(pointX.begin(), pointX.end());
  const std::vector<std::vector<double>> solid = pathPieces(svg, "curve");
  const std::vector<std::vector<double>> guessed = pathPieces(svg, "curve-guess");
  ASSERT_FALSE(solid.empty());
  const double tenth = (solid.back().back() - solid.front().front()) / 10;
  std::vector<std::pair<double, double>> gaps;
  for (std::size_t i = 1; i < pointX.size(); ++i) {
    if (pointX[i] - pointX[i - 1] > tenth + 0.5) gaps.emplace_back(pointX[i - 1], pointX[i]);
  }
  ASSERT_EQ(gaps.size(), 3u) << "1720 to 2990, 3150 to 3640, 3900 to 4360";
  ASSERT_EQ(guessed.size(), gaps.size());
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    EXPECT_NEAR(guessed[i].front(), gaps[i].first, 0.5);
    EXPECT_NEAR(guessed[i].back(), gaps[i].second, 0.5);
  }
  EXPECT_NE(svg.find("class=\"curve-guess\" fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"1.5\" "
                     "stroke-linecap=\"round\" stroke-dasharray=\"6 4\""),
            std::string::npos);

  // rsvg-convert renders it, and draws the dashes: without them the picture
  // differs.
  EXPECT_EQ(renderedSize(directory, "curve.svg"), std::make_pair(800u, 600u));
  std::string undashed = svg;
  for (std::size_t at = undashed.find(" stroke-dasharray=\"6 4\""); at != std::string::npos;
       at = undashed.find(" stroke-dasharray=\"6 4\"")) {
    undashed.erase(at, std::string(" stroke-dasharray=\"6 4\"").size());
  }
  directory.write("undashed.svg", undashed);
  EXPECT_EQ(renderedSize(directory, "undashed.svg"), std::make_pair(800u, 600u));
  EXPECT_NE(directory.read("curve.svg.png"), directory.read("undashed.svg.png"));
}

TEST(CurveCommands, SweepGivesThePointsThatFitReads) {
  ScratchDirectory directory;
  directory.write("my,loop.s1p", sweepFileText("20m310322.s1p"));
  const RunOutput run = runCurve(directory, {"sweep", "100=" + sweepFilePath("20m120222.s1p"),
                                             "200=my,loop.s1p", "-o", "sweeps.csv"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, "") << "q0 beside q: no note that q is off";
  EXPECT_EQ(directory.read("sweeps.csv"),
            "step,freq_khz,swr,bandwidth_khz,low_khz,high_khz,q,file,q0,ql,coupling,"
            "fit_residual\n"
            "100,14170.655,1.725,31.699,14160.768,14192.467,316," +
                sweepFilePath("20m120222.s1p") +
                ",236.2,88.6,1.667,0.0013\n"
                "200,13993.111,1.189,78.552,13954.390,14032.942,126,\"my,loop.s1p\",160.4,72.0,"
                "1.229,0.0023\n");

  const RunOutput fit = runCurve(directory, {"fit", "sweeps.csv"});
  ASSERT_EQ(fit.exitStatus, 0) << fit.standardError;
  EXPECT_TRUE(directory.read(kCurveFileName)
                  .starts_with(testing::curveFileHeaderLine() +
                               " 100           200 \r\n 14171         100 \r\n"))
      << directory.read(kCurveFileName).substr(0, 80);
}

TEST(CurveCommands, SweepReadsStandardInputWithItsStep) {
  ScratchDirectory directory;
  const RunOutput sweep = runCurve(directory, {"sweep", "5=-", "-o", "sweeps.csv"},
                                   "# MHz S RI\n14.0 0.5 0\n14.1 0.1 0\n14.2 0.5 0\n");
  ASSERT_EQ(sweep.exitStatus, 0) << sweep.standardError;
  EXPECT_EQ(directory.read("sweeps.csv"),
            "step,freq_khz,swr,bandwidth_khz,low_khz,high_khz,q,file,q0,ql,coupling,"
            "fit_residual\n"
            "5,14100.000,1.222,116.667,14041.667,14158.333,85,-,,,,\n");
  EXPECT_TRUE(testing::joinedMessages(sweep.standardError)
                  .starts_with("tunlin-curve: note: standard input: no q0, ql or coupling: "))
      << sweep.standardError;
}

TEST(CurveCommands, TheSweepsPictureRendersWithTheFiguresOfItsTable) {
  if (!commandFound("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
  ScratchDirectory directory;
  const RunOutput run =
      runCurve(directory, {"plot", "--sweep", sweepFilePath("20m310322.s1p"), "-o", "swr.svg"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  const std::string svg = directory.read("swr.svg");
  for (const std::string label :
       {">13954.390</text>", ">14032.942</text>", ">13993.111 kHz, SWR 1.189</text>",
        ">width 78.552 kHz at SWR 2, q 126</text>"}) {
    EXPECT_NE(svg.find(label), std::string::npos) << label;
  }
  EXPECT_EQ(attributeValues(svg, "rect", "band", "x").size(), 1u);
  EXPECT_EQ(renderedSize(directory, "swr.svg"), std::make_pair(1200u, 600u));

  const RunOutput both = runCurve(directory, {"plot", "--sweep", sweepFilePath("20m310322.s1p"),
                                              "--points", "p.csv", "-o", "b.svg"});
  EXPECT_EQ(both.exitStatus, 2);
  EXPECT_FALSE(directory.exists("b.svg"));
}

}  // namespace
}  // namespace tunlin::e2e

namespace tunlin::e2e {
namespace {

// The points table of compare --all: the file line, the step, the curve's
// step, the measured and the curve's frequency of each point left out.
struct TableRow {
  int line = 0;
  long step = 0;
  double curveStep = 0.0;
  double measuredKHz = 0.0;
  double curveKHz = 0.0;
};

std::vector<TableRow> pointsTable(const std::string& report) {
  std::vector<TableRow> rows;
  const std::size_t header =
      report.find("   line      step  curve step  error steps  measured kHz");
  if (header == std::string::npos) return rows;
  std::istringstream lines(report.substr(report.find('\n', header) + 1));
  std::string text;
  while (std::getline(lines, text) && !text.empty()) {
    TableRow row;
    double errorSteps = 0.0;
    std::istringstream fields(text);
    if (!(fields >> row.line >> row.step >> row.curveStep >> errorSteps >> row.measuredKHz >>
          row.curveKHz)) {
      break;
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(CurveLeaveOneOut, EachFigureIsWhatTheFileWithoutThePointGives) {
  // auto's own figures in compare against the program run on the file
  // without each line in turn with the default model: step for the line's
  // frequency, freq at its step. sh123 measures one step three times, the
  // 40 m sweep comes both ways.
  for (const std::string name : {"sh123_calpoints.csv", "hb9iiu_40m_detailed.csv"}) {
    SCOPED_TRACE(name);
    ScratchDirectory directory;
    const RunOutput compare = runCurve(directory, {"compare", dataFilePath(name), "--all"});
    ASSERT_EQ(compare.exitStatus, 0) << compare.standardError;
    const std::vector<TableRow> rows = pointsTable(compare.standardOutput);
    ASSERT_GT(rows.size(), 15u) << compare.standardOutput;
    std::istringstream file(testing::dataFileText(name));
    std::vector<std::string> lines;
    for (std::string text; std::getline(file, text);) lines.push_back(text + "\n");
    for (const TableRow& row : rows) {
      std::string reduced;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (static_cast<int>(i) + 1 != row.line) reduced += lines[i];
      }
      directory.write("reduced.csv", reduced);
      const RunOutput freq =
          runCurve(directory, {"freq", std::to_string(row.step), "--points", "reduced.csv"});
      ASSERT_EQ(freq.exitStatus, 0) << freq.standardError;
      EXPECT_NEAR(std::stod(freq.standardOutput), row.curveKHz, 0.0011) << "line " << row.line;
      std::ostringstream kHz;
      kHz.precision(3);
      kHz << std::fixed << row.measuredKHz;
      const RunOutput step = runCurve(directory, {"step", kHz.str(), "--points", "reduced.csv"});
      ASSERT_EQ(step.exitStatus, 0) << step.standardError;
      EXPECT_NEAR(std::stod(step.standardOutput), row.curveStep, 0.55) << "line " << row.line;
    }
  }
}

TEST(CurveLookups, ErrorGivesTheUncertaintyInTheLocalesCharacterSet) {
  ScratchDirectory directory;
  const std::string points = dataFilePath("hb9iiu_full_path.csv");
  struct Case {
    const char* locale;
    std::string plusMinus;
  };
  for (const Case& c : {Case{"C.UTF-8", "\xC2\xB1"}, Case{"C", "+/-"}}) {
    SCOPED_TRACE(c.locale);
    RunOptions options;
    options.program = TUNLIN_CURVE_BINARY;
    options.environment = {{"LC_ALL", c.locale}};
    options.arguments = {"step", "8000", "--points", points, "--error"};
    const RunOutput step = runProgram("", directory, options);
    ASSERT_EQ(step.exitStatus, 0) << step.standardError;
    const std::string plain =
        runCurve(directory, {"step", "8000", "--points", points}).standardOutput;
    const std::string expectedStart = plain.substr(0, plain.size() - 1) + " " + c.plusMinus;
    EXPECT_TRUE(step.standardOutput.starts_with(expectedStart)) << step.standardOutput;
    EXPECT_EQ(step.standardError, "");
    options.arguments = {"freq", "300000", "--points", points, "--error"};
    const RunOutput freq = runProgram("", directory, options);
    ASSERT_EQ(freq.exitStatus, 0) << freq.standardError;
    EXPECT_NE(freq.standardOutput.find(" " + c.plusMinus), std::string::npos)
        << freq.standardOutput;
  }
  // From a curve file alone: its rounding, and a word on standard error.
  ASSERT_EQ(runCurve(directory, {"fit", points}).exitStatus, 0);
  RunOptions options;
  options.program = TUNLIN_CURVE_BINARY;
  options.environment = {{"LC_ALL", "C"}};
  options.arguments = {"step", "8000", "--error"};
  const RunOutput fromFile = runProgram("", directory, options);
  ASSERT_EQ(fromFile.exitStatus, 0);
  EXPECT_NE(fromFile.standardOutput.find(" +/-"), std::string::npos) << fromFile.standardOutput;
  EXPECT_NE(fromFile.standardError.find("from a curve file alone the uncertainty is its rounding"),
            std::string::npos)
      << fromFile.standardError;
}

// --error never claims more than it knows: a curve file's rows of whole kHz
// are half a kHz's worth of steps off at least, and points at two steps know
// nothing; the status is 0 either way.
TEST(CurveLookups, ErrorSaysWhatItKnows) {
  ScratchDirectory directory;
  RunOptions options;
  options.program = TUNLIN_CURVE_BINARY;
  options.environment = {{"LC_ALL", "C"}};
  ASSERT_EQ(runCurve(directory, {"fit", dataFilePath("hb9iiu_40m_detailed.csv")}).exitStatus, 0);
  const std::string file = directory.read(kCurveFileName);
  options.arguments = {"step", "7074", "--error"};
  const RunOutput rows = runProgram("", directory, options);
  ASSERT_EQ(rows.exitStatus, 0) << rows.standardError;
  // 0.0034 kHz a step there: half a kHz is some 150 steps.
  const long band = std::stol(rows.standardOutput.substr(rows.standardOutput.find("+/-") + 3));
  EXPECT_GT(band, 120) << rows.standardOutput;
  EXPECT_LT(band, 180) << rows.standardOutput;
  EXPECT_NE(rows.standardError.find("the uncertainty is its rounding to whole"), std::string::npos);
  EXPECT_EQ(directory.read(kCurveFileName), file);

  directory.write("two.csv", "step,freq_khz\n0,7000\n100,7100\n");
  options.arguments = {"step", "7050", "--points", "two.csv", "--error"};
  const RunOutput two = runProgram("", directory, options);
  EXPECT_EQ(two.exitStatus, 0);
  EXPECT_EQ(two.standardOutput, "51 +/-?\n");
  EXPECT_EQ(two.standardError,
            "tunlin-curve: two.csv: the uncertainty is unknown: points at two steps leave no\n"
            "  inner point to leave out\n");
  options.arguments = {"step",    "7050",     "--points",      "two.csv",
                       "--error", "--format", "{step} {error}"};
  EXPECT_EQ(runProgram("", directory, options).standardOutput, "51 ?\n");
  options.arguments = {"freq", "50", "--points", "two.csv", "--error"};
  EXPECT_EQ(runProgram("", directory, options).standardOutput.substr(8), " +/-?\n");
}

// A point measured now shifts the curve through it: a loop whose
// capacitance has grown by 2 pF since its sweep, looked up where it was not
// measured again.
TEST(CurveLookups, AnAnchorCorrectsTheDrift) {
  ScratchDirectory directory;
  const auto kHzAt = [](double step, double extraPF) {
    const double pF = 40 + 60 * std::pow(step / 20000, 1.3) + extraPF;
    return 1 / (2 * M_PI * std::sqrt(10e-6 * pF * 1e-12)) / 1000;
  };
  std::string points = "step,freq_khz\n";
  for (int step = 0; step <= 20000; step += 1000) {
    points += std::to_string(step) + "," + std::to_string(kHzAt(step, 0)) + "\n";
  }
  directory.write("sweep.csv", points);
  const std::string anchor = "5000=" + std::to_string(kHzAt(5000, 2));
  const std::string wanted = std::to_string(kHzAt(15000, 2));
  const RunOutput drifted = runCurve(directory, {"step", wanted, "--points", "sweep.csv"});
  const RunOutput anchored =
      runCurve(directory, {"step", wanted, "--points", "sweep.csv", "--anchor", anchor});
  ASSERT_EQ(anchored.exitStatus, 0) << anchored.standardError;
  EXPECT_GT(std::abs(std::stol(drifted.standardOutput) - 15000), 200) << drifted.standardOutput;
  EXPECT_LE(std::abs(std::stol(anchored.standardOutput) - 15000), 2) << anchored.standardOutput;
  // The same of the curve file, to its rows' rounding.
  ASSERT_EQ(runCurve(directory, {"fit", "sweep.csv"}).exitStatus, 0);
  const RunOutput fromFile = runCurve(directory, {"step", wanted, "--anchor", anchor});
  EXPECT_LE(std::abs(std::stol(fromFile.standardOutput) - 15000), 30) << fromFile.standardOutput;
  const RunOutput outside = runCurve(directory, {"freq", "100", "--anchor", "30000=7000"});
  EXPECT_EQ(outside.exitStatus, 1);
  EXPECT_EQ(outside.standardError,
            "tunlin-curve: 80loop1.txt: the anchor 30000=7000 lies outside the curve, which\n"
            "  runs from step 0 to 20000\n");
  // The picture draws the shifted curve beside the one it was made from.
  ASSERT_EQ(
      runCurve(directory, {"plot", "--points", "sweep.csv", "--anchor", anchor, "-o", "a.svg"})
          .exitStatus,
      0);
  const std::string svg = directory.read("a.svg");
  EXPECT_NE(svg.find("class=\"anchored-curve\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"anchor\""), std::string::npos);
  EXPECT_NE(svg.find("the curve shifted through the anchor"), std::string::npos);
}

// Sweeps named by band and date all take one step: no curve, and the step
// is named; one step over several bands among good steps is warned of.
TEST(CurveCommands, PointsAtOneStepMakeNoCurve) {
  ScratchDirectory directory;
  directory.write("dates.csv", "step,freq_khz\n310322,14062\n310322,18100\n310322,28540\n");
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"fit", "dates.csv"},
                                             {"compare", "dates.csv"},
                                             {"step", "14000", "--points", "dates.csv"}}) {
    SCOPED_TRACE(arguments.front());
    const RunOutput run = runCurve(directory, arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError,
              "tunlin-curve: dates.csv: every point stands at step 310322; a curve needs points\n"
              "  at two steps at least\n");
  }
  EXPECT_FALSE(directory.exists(std::string(kCurveFileName)));
  directory.write("mixed.csv",
                  "step,freq_khz\n1000,7050\n2000,14100\n3000,21200\n310322,14062\n"
                  "310322,18100\n310322,28540\n");
  const RunOutput mixed = runCurve(directory, {"fit", "mixed.csv"});
  ASSERT_EQ(mixed.exitStatus, 0) << mixed.standardError;
  EXPECT_NE(mixed.standardOutput.find("mixed.csv: step 310322 is listed at 14062.000 to 28540.000 "
                                      "kHz (lines 5, 6,\n    7), wider than the gaps"),
            std::string::npos)
      << mixed.standardOutput;
}

TEST(CurveDirections, OneDirectionsCurveAndItsErrors) {
  ScratchDirectory directory;
  const std::string sweep = dataFilePath("hb9iiu_40m_detailed.csv");
  const RunOutput both = runCurve(directory, {"fit", sweep, "--model", "linear"});
  ASSERT_EQ(both.exitStatus, 0) << both.standardError;
  EXPECT_NE(both.standardOutput.find("Directions: 16 points up, 15 down; the curve is made from "
                                     "both\n  backlash by linear, down minus up: median +203 "
                                     "steps"),
            std::string::npos)
      << both.standardOutput;
  EXPECT_NE(both.standardOutput.find("warning: the leave-one-out errors mix the backlash in"),
            std::string::npos);
  const RunOutput up =
      runCurve(directory, {"step", "7100", "--points", sweep, "--direction", "up"});
  const RunOutput down =
      runCurve(directory, {"step", "7100", "--points", sweep, "--direction=down"});
  ASSERT_EQ(up.exitStatus, 0) << up.standardError;
  ASSERT_EQ(down.exitStatus, 0) << down.standardError;
  EXPECT_GT(std::stol(down.standardOutput), std::stol(up.standardOutput) + 100)
      << "coming down the drive stands further on";

  directory.write("up.csv", "step,freq_khz,dir\n0,7000,up\n100,7100,UP\n200,7200,+\n");
  const RunOutput none = runCurve(directory, {"fit", "up.csv", "--direction", "down"});
  EXPECT_EQ(none.exitStatus, 1);
  EXPECT_EQ(none.standardError, "tunlin-curve: up.csv: no point came down\n");
  directory.write("bad.csv", "step,freq_khz,dir\n0,7000,up\n100,7100,sideways\n");
  const RunOutput bad = runCurve(directory, {"fit", "bad.csv"});
  EXPECT_EQ(bad.exitStatus, 1);
  EXPECT_EQ(bad.standardError,
            "tunlin-curve: bad.csv:3: not a direction (up, down, +, -, 1 or -1): 'sideways'\n");
  const RunOutput usage = runCurve(directory, {"fit", "up.csv", "--direction", "left"});
  EXPECT_EQ(usage.exitStatus, 2);
  const RunOutput oneWay = runCurve(directory, {"fit", "up.csv"});
  EXPECT_NE(oneWay.standardOutput.find("note: every point came up, so the backlash is unknown"),
            std::string::npos)
      << oneWay.standardOutput;
}

}  // namespace
}  // namespace tunlin::e2e
