// `tunlin-curve follow` against a real rigctld, on a curve file of a table
// cut at its capacity: a reading in its gap is an error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "curve/follow/rigctld/rigctld_process.h"
#include "support/follow_build.h"
#include "support/scratch_directory.h"
#include "tuning/curve_file_format.h"

namespace tunlin::curve::testing {
namespace {

using namespace std::chrono_literals;

// Rows a step apart from 7000 kHz at step 0 up to step 1497, where the
// capacity cuts them, and the end row of 7300 kHz at step 32767.
std::string cutCurveFile() {
  FrequencyTable table;
  for (int step = 0; step < kMaxLoopRows; ++step) {
    ++table.rowCount;
    table.freqColumn[table.rowCount] = 7000.0F + static_cast<float>(step) / 10;
    table.stepColumn[table.rowCount] = static_cast<float>(step);
  }
  ++table.rowCount;
  table.freqColumn[table.rowCount] = 7300.0F;
  table.stepColumn[table.rowCount] = 32767.0F;
  return curveFileText(0, 32767, table);
}

// Each test runs the built follow.
class FollowCurve : public tunlin::testing::BuiltFollow {};

TEST_F(FollowCurve, AReadingInTheGapOfACutTableEndsItWithAnError) {
  tunlin::testing::ScratchDirectory directory;
  directory.write("80loop1.txt", cutCurveFile());
  Rigctld rigctld;
  rigctld.setFrequency(7100000);
  PipeEnds steps;
  PipeEnds messages;
  const pid_t pid = spawn({TUNLIN_CURVE_BINARY, "follow", "--rig-file", rigctld.address(),
                           directory.pathOf("80loop1.txt")},
                          steps.writeEnd, messages.writeEnd);
  steps.closeWriteEnd();
  messages.closeWriteEnd();
  LineReader stepLines(steps.readEnd);
  LineReader messageLines(messages.readEnd);
  EXPECT_EQ(stepLines.next(3s), "1000");
  rigctld.setFrequency(7200000);
  EXPECT_EQ(messageLines.nextMessage(3s),
            "tunlin-curve: " + directory.pathOf("80loop1.txt") +
                ": 7200 kHz lies in the gap of a table cut at its 1499 rows: it has no rows "
                "between step 1497 (7149.7 kHz) and step 32767 (7300 kHz)");
  const std::optional<int> status = waitForChild(pid, 1s);
  if (!status) killChild(pid);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);
}

}  // namespace
}  // namespace tunlin::curve::testing
