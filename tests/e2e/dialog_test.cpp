// Whole runs of the built program in batch mode: keys from standard input,
// the screen text on standard output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/help_viewer.h"
#include "e2e/run_binary.h"
#include "support/curve_file_texts.h"
#include "support/fixture_files.h"
#include "support/text_helpers.h"
#include "tuning/curve_file_format.h"
#include "tuning/version.h"

namespace tunlin::e2e {
namespace {

using tunlin::testing::contains;

const std::string kEntries3500 = "0\r3500\r100\r3800\r100\r50\r";
// Each number is its value text (a sign blank, the digits) and one blank;
// the second of a line starts in the next print zone, at column 15.
//                                1234567890123456789
const std::string kCurve3500 = testing::curveFileHeaderLine() +
                               " 0             100 \r\n"
                               " 3500          0 \r\n"
                               " 3641          50 \r\n"
                               " 3800          100 \r\n"
                               " 3800          100 \r\n";

TEST(BatchRun, DefaultsAccepted) {
  ScratchDirectory dir;
  const RunOutput run = runProgram("yk", dir);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(contains(run.standardOutput, "Use default parameters Y/N or Help ?>\r\n"));
  EXPECT_TRUE(contains(run.standardOutput, "\r\npi= 3.141592653589793 \r\n"));
  EXPECT_TRUE(contains(run.standardOutput, "\r\nL= 19.3 uH\r\n"));
  EXPECT_TRUE(contains(run.standardOutput, "Frequency= 6083 kHz         Steps= 545 \r\n"));
  EXPECT_EQ(dir.read(kCurveFileName), testing::defaultCurveFile());
}

TEST(BatchRun, EntryPassThenAccept) {
  ScratchDirectory dir;
  const RunOutput run = runProgram("n" + kEntries3500 + "yk", dir);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(dir.read(kCurveFileName), kCurve3500);
  EXPECT_TRUE(
      contains(run.standardOutput, "Steps min Was: 0? 0\r\nFreq Low Was: 3304 KHz? 3500\r\n"));
  EXPECT_TRUE(contains(run.standardOutput, "Ok ? Y/N/Q>\r\n"));
}

TEST(BatchRun, SecondPassShowsTheValuesOfTheFirst) {
  ScratchDirectory dir;
  const RunOutput run = runProgram("n" + kEntries3500 + "n" + kEntries3500 + "yk", dir);
  EXPECT_EQ(run.exitStatus, 0);
  const std::string rule(80, '\xC4');
  EXPECT_TRUE(contains(run.standardOutput,
                       std::string(kVersionText) + "\r\n" + rule + "\r\nSteps min Was: 0? "));
  EXPECT_TRUE(contains(run.standardOutput, "Cmax in pF Was: 120 pF? "));
  EXPECT_TRUE(contains(run.standardOutput, "Cmax in pF Was: 100 pF? "));
  EXPECT_TRUE(contains(run.standardOutput, "Freq Low Was: 3500 KHz? "));
  EXPECT_EQ(dir.read(kCurveFileName), kCurve3500);
}

TEST(BatchRun, AnyKeyButYAndNQuitsAtTheConfirmation) {
  for (const std::string key : {"q", "x", "\r"}) {
    SCOPED_TRACE(key);
    ScratchDirectory dir;
    const RunOutput run = runProgram("n" + kEntries3500 + key + "yk", dir);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_FALSE(dir.exists(kCurveFileName));
    EXPECT_TRUE(run.standardOutput.ends_with("Ok ? Y/N/Q>\r\n")) << "nothing more is shown";
  }
}

TEST(BatchRun, HelpViewerPagesAndReturnsWithZ) {
  ScratchDirectory dir;
  const std::string help = testing::shippedHelpText();
  dir.write(kHelpFileName, help);
  // A key after the first page, Z after the second.
  const RunOutput run = runProgram(
      "h z"
      "yk",
      dir);
  EXPECT_EQ(run.exitStatus, 0);
  const std::string& out = run.standardOutput;
  const std::size_t status = out.find("Push a button for further, Z for exit or Q for quit.\r\n");
  ASSERT_NE(status, std::string::npos);
  // Two pages: 46 lines, the wait coming right after the 46th CR.
  std::string twoPages;
  std::size_t at = 0;
  for (int line = 0; line < 46; ++line) {
    const std::size_t cr = help.find('\r', at);
    ASSERT_NE(cr, std::string::npos) << "the help text has more than two pages";
    if (line > 0) twoPages += "\r\n";
    twoPages += help.substr(at, cr - at);
    at = cr + 2;
  }
  const std::size_t text = out.find(twoPages, status);
  ASSERT_NE(text, std::string::npos);
  const std::string afterPages = out.substr(text + twoPages.size());
  EXPECT_FALSE(afterPages.starts_with("\r\n" + help.substr(at, 10)))
      << "the third page is not shown";
  EXPECT_TRUE(contains(afterPages, "Use default parameters Y/N or Help ?>"))
      << "Z returns to the dialog";
  EXPECT_TRUE(dir.exists(kCurveFileName));
}

TEST(BatchRun, QInTheHelpViewerEndsTheRun) {
  ScratchDirectory dir;
  dir.write(kHelpFileName, testing::shippedHelpText());
  const RunOutput run = runProgram("hq", dir);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_FALSE(dir.exists(kCurveFileName));
}

TEST(BatchRun, AMissingHelpFileIsCreatedEmpty) {
  ScratchDirectory dir;
  const RunOutput run = runProgram("?\ryk", dir);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(dir.exists(kHelpFileName));
  EXPECT_EQ(dir.read(kHelpFileName), "");
  EXPECT_TRUE(dir.exists(kCurveFileName)) << "Enter at the end of the text returns to the dialog";
}

TEST(BatchRun, ARejectedLineIsAskedForAgain) {
  ScratchDirectory dir;
  const RunOutput run = runProgram("n0\r3304 KHz\r3500\r100\r3800\r100\r50\ryk", dir);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(
      contains(run.standardOutput,
               "Freq Low Was: 3304 KHz? 3304 KHz\r\nKorrigieren Sie die Eingabe\r\n? 3500\r\n"));
  EXPECT_EQ(dir.read(kCurveFileName), kCurve3500);
}

// A fault ends the run with its report as the last line and its number as
// the exit status; the redirected run asks for no key.
TEST(BatchRun, AFaultEndsTheRunWithItsReportAndStatus) {
  struct Case {
    const char* name;
    std::string keys;
    std::string report;
    int status;
  };
  const std::vector<Case> cases = {
      {"zero capacitance divides by zero", "n0\r3304\r545\r6083\r0\r50\ryk",
       "Division durch Null in Modul TUNLIN   an Adresse 1200:0010", 11},
      {"the input ends inside an entry", "n0\r33",
       "Eingabe nach Dateiende in Modul TUNLIN   an Adresse 1100:0030", 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    const RunOutput run = runProgram(c.keys, dir);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_TRUE(run.standardOutput.ends_with("\r\n" + c.report + "\r\n")) << run.standardOutput;
    EXPECT_FALSE(contains(run.standardOutput, "Beliebige Taste"));
    EXPECT_FALSE(dir.exists(kCurveFileName));
  }
}

TEST(BatchRun, InputEndingAtAKeyWaitEndsSilently) {
  ScratchDirectory dir;
  const RunOutput run = runProgram("y", dir);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(run.standardOutput.ends_with(std::string(80, '\xC4')));
  EXPECT_FALSE(dir.exists(kCurveFileName));
}

}  // namespace
}  // namespace tunlin::e2e
