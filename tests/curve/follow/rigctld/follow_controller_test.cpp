// `tunlin-curve follow --controller` as the user runs it: the radio from a
// real rigctld, the steps to the tests' own controller.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

#include "curve/follow/rigctld/rigctld_process.h"
#include "support/controller_simulator.h"
#include "support/curve_file_texts.h"
#include "support/follow_build.h"
#include "support/scratch_directory.h"

namespace tunlin::curve::testing {
namespace {

using namespace std::chrono_literals;
using tunlin::testing::ControllerSimulator;
using tunlin::testing::SimulatorSettings;

// 7000 to 7300 kHz over the steps 0 to 3000: step 1000 is 7100 kHz.
class CurveFile {
 public:
  CurveFile() { directory_.write("80loop1.txt", tunlin::testing::linearCurveFile()); }
  std::string path() const { return directory_.pathOf("80loop1.txt"); }

 private:
  tunlin::testing::ScratchDirectory directory_;
};

class FollowController : public tunlin::testing::BuiltFollow {};

// The follower with its printed steps and its messages on pipes.
struct FollowProcess {
  FollowProcess(const Rigctld& rigctld, const ControllerSimulator& controller,
                const std::vector<std::string>& options) {
    std::vector<std::string> command = {TUNLIN_CURVE_BINARY, "follow",           "-r",
                                        rigctld.address(),   "--interval",       "20",
                                        "--controller",      controller.target()};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(curve.path());
    pid = spawn(command, stepPipe.writeEnd, messagePipe.writeEnd);
    stepPipe.closeWriteEnd();
    messagePipe.closeWriteEnd();
  }
  ~FollowProcess() {
    if (!waitForChild(pid, 0ms)) killChild(pid);
  }
  // Ends it by SIGTERM; its exit status.
  int stop() {
    ::kill(pid, SIGTERM);
    const std::optional<int> status = waitForChild(pid, 3s);
    if (!status) return -1;
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }

  CurveFile curve;
  PipeEnds stepPipe;
  PipeEnds messagePipe;
  pid_t pid = -1;
  LineReader steps{stepPipe.readEnd};
  LineReader messages{messagePipe.readEnd};
};

// While a move is slow only the latest step waits: the steps between are
// printed, never sent.
TEST_F(FollowController, SendsOnlyTheLatestStepWhileAMoveIsUnderWay) {
  Rigctld rigctld;
  rigctld.setFrequency(7100000);
  SimulatorSettings settings;
  settings.stepsPerSecond = 50;  // twenty seconds to go, until it is hurried
  ControllerSimulator grbl(settings);
  FollowProcess follower(rigctld, grbl, {"--print"});
  EXPECT_EQ(follower.steps.next(3s), "1000");
  ASSERT_TRUE(grbl.waitForLine("G0 X1000", 3s));
  for (const long hz : {7110000, 7120000, 7130000}) {
    rigctld.setFrequency(hz);
    EXPECT_EQ(follower.steps.next(3s), std::to_string((hz - 7000000) / 100));
  }
  EXPECT_EQ(grbl.state(), "Run") << "the changes came while it moved";
  grbl.setStepsPerSecond(100'000);
  ASSERT_TRUE(grbl.waitForLine("G0 X1300", 3s));
  ASSERT_TRUE(grbl.waitUntilQuiet(300ms, 3s)) << "arrived";
  EXPECT_EQ(grbl.lines(), (std::vector<std::string>{"G21 G90", "G0 X1000", "G0 X1300"}));
  EXPECT_EQ(follower.stop(), 0);
  EXPECT_EQ(follower.messages.nextMessage(0ms), std::nullopt);
}

TEST_F(FollowController, ReportsAHangUpOnceConnectsAgainAndSendsTheLatestStep) {
  Rigctld rigctld;
  rigctld.setFrequency(7100000);
  SimulatorSettings settings;
  settings.network = true;
  ControllerSimulator grbl(settings);
  FollowProcess follower(rigctld, grbl, {});
  ASSERT_TRUE(grbl.waitForLine("G0 X1000", 3s));
  ASSERT_TRUE(grbl.waitUntilQuiet(300ms, 3s)) << "arrived";
  grbl.hangUp();
  EXPECT_EQ(follower.messages.nextMessage(3s),
            "tunlin-curve: the controller at " + grbl.target() +
                " closed the connection; it was last sent 'G0 X1000'; trying again");
  EXPECT_EQ(follower.messages.nextMessage(3s),
            "tunlin-curve: the controller at " + grbl.target() + " answers again");
  EXPECT_EQ(grbl.connections(), 2);
  rigctld.setFrequency(7200000);
  ASSERT_TRUE(grbl.waitForLine("G0 X2000", 3s));
  // The new connection's first report gives no offset: $G and $# do.
  EXPECT_EQ(grbl.lines(),
            (std::vector<std::string>{"G21 G90", "G0 X1000", "G21 G90", "$G", "$#", "G0 X2000"}));
  EXPECT_EQ(follower.stop(), 0);
  EXPECT_EQ(follower.steps.next(0ms), std::nullopt) << "steps printed only with --print";
}

// After a reset the position is unknown: nothing more is sent, unless
// --home homes it at the next connection.
TEST_F(FollowController, AResetStopsTheStepsUnlessHomingIsAskedFor) {
  for (const bool home : {false, true}) {
    SCOPED_TRACE(home ? "--home" : "no --home");
    Rigctld rigctld;
    rigctld.setFrequency(7100000);
    ControllerSimulator grbl;
    FollowProcess follower(rigctld, grbl,
                           home ? std::vector<std::string>{"--home"} : std::vector<std::string>{});
    ASSERT_TRUE(grbl.waitForLine("G0 X1000", 3s));
    ASSERT_TRUE(grbl.waitUntilQuiet(300ms, 3s)) << "arrived";
    grbl.reset();
    const std::string reset = "tunlin-curve: the controller at " + grbl.target() +
                              " was reset ('Grbl 1.1h ['$' for help]'): its position is unknown, "
                              "so nothing more is sent; --home homes it first";
    EXPECT_EQ(follower.messages.nextMessage(3s), home ? reset + "; trying again" : reset);
    rigctld.setFrequency(7200000);
    if (home) {
      EXPECT_EQ(follower.messages.nextMessage(3s),
                "tunlin-curve: the controller at " + grbl.target() + " answers again");
      ASSERT_TRUE(grbl.waitForLine("G0 X2000", 3s));
      EXPECT_EQ(grbl.lines(), (std::vector<std::string>{"$H", "G21 G90", "G0 X1000", "$H",
                                                        "G21 G90", "G0 X2000"}));
    } else {
      EXPECT_FALSE(grbl.waitForLine("G0 X2000", 500ms));
      EXPECT_EQ(grbl.lines(), (std::vector<std::string>{"G21 G90", "G0 X1000"}));
    }
    EXPECT_EQ(follower.stop(), 0);
  }
}

TEST_F(FollowController, AStopHoldsTheMoveUnderWay) {
  Rigctld rigctld;
  rigctld.setFrequency(7200000);
  SimulatorSettings settings;
  settings.stepsPerSecond = 200;  // ten seconds to go
  ControllerSimulator grbl(settings);
  FollowProcess follower(rigctld, grbl, {});
  ASSERT_TRUE(grbl.waitForLine("G0 X2000", 3s));
  EXPECT_EQ(follower.stop(), 0);
  EXPECT_TRUE(grbl.waitForLast("!", 2s)) << "the hold, and nothing after it";
  EXPECT_EQ(grbl.state(), "Hold");
  EXPECT_EQ(follower.messages.nextMessage(1s),
            "tunlin-curve: stopped while the controller was moving to 2000; feed hold (!) sent");
}

}  // namespace
}  // namespace tunlin::curve::testing
