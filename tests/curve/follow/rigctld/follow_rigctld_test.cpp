// Following Hamlib's dummy radio behind a real rigctld, in process: the
// runner on a thread of its own with a real RigConnection, its step lines
// and messages read back from pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "curve/follow/follow_runner.h"
#include "curve/follow/hamlib_library.h"
#include "curve/follow/linear_curve.h"
#include "curve/follow/rig_connection.h"
#include "curve/follow/rigctld/rigctld_process.h"
#include "support/quickest_run.h"

namespace tunlin::curve::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tunlin::testing::Duration;
using tunlin::testing::milliseconds;
using tunlin::testing::quickestRun;
using tunlin::testing::timeOf;

// The follower's message while the dummy radio sits at 145 MHz.
const std::string kDummyOutsideMessage = "145000 kHz is outside the curve (7000 to 7300 kHz)";

// `tunlin-curve follow` on a thread: stop signals, the rig, the loop and the
// runner, as the command puts them together.
class Follower {
 public:
  explicit Follower(const std::string& address, FollowSettings settings = {})
      : thread_([this, address, settings] { follow(address, settings); }) {
    ready_.get_future().wait();
  }
  ~Follower() {
    if (thread_.joinable()) stop();
  }

  // SIGTERM to the following thread; its exit status.
  int stop() {
    ::pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
    return status_;
  }

  PipeEnds stepPipe;
  PipeEnds messagePipe;
  LineReader steps{stepPipe.readEnd};
  LineReader messages{messagePipe.readEnd};

 private:
  void follow(const std::string& address, FollowSettings settings) {
    StopSignals stop;
    BrokenPipeAsError brokenPipe;
    ready_.set_value();
    RigConnection rig(loadHamlib(), {kNetRigctlModel, address, std::nullopt, {}});
    FollowLoop loop(linearCurve(), settings);
    status_ = runFollow(rig, loop, stop, {stepPipe.writeEnd, messagePipe.writeEnd, ""});
  }

  std::promise<void> ready_;
  int status_ = -1;
  std::thread thread_;  // last: it starts at once and uses all the above
};

// Enough for a few polls at the default interval.
constexpr auto kAFewPolls = 700ms;
constexpr auto kSoon = 3s;

// From the dummy's start outside the curve to its step 1000 inside.
void followIntoTheCurve(const Rigctld& rigctld, Follower& follower) {
  EXPECT_EQ(follower.messages.nextMessage(kSoon), kDummyOutsideMessage);
  rigctld.setFrequency(7100000);
  EXPECT_EQ(follower.steps.next(kSoon), "1000");
  EXPECT_EQ(follower.messages.nextMessage(kSoon), "7100 kHz is inside the curve");
}

TEST(FollowRigctld, EachChangeGivesItsStepInOrderAndASmallChangeNone) {
  Rigctld rigctld;
  Follower follower(rigctld.address());
  EXPECT_EQ(follower.messages.nextMessage(kSoon), kDummyOutsideMessage);

  struct Change {
    long hz;
    std::optional<std::string> step;
  };
  const std::vector<Change> changes = {
      {7100000, "1000"}, {7150000, "1500"},       {7050000, "500"},
      {7200500, "2005"}, {7200800, std::nullopt},  // 0.3 kHz from the step printed
      {7201000, "2010"},                           // 0.5 kHz from it
      {7000000, "0"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.hz);
    rigctld.setFrequency(change.hz);
    if (change.step) {
      // Nothing came between: the next line is this change's step.
      EXPECT_EQ(follower.steps.next(kSoon), change.step);
    } else {
      std::this_thread::sleep_for(kAFewPolls);
    }
  }
  EXPECT_EQ(follower.messages.nextMessage(0ms), "7100 kHz is inside the curve");
  EXPECT_EQ(follower.stop(), 0);
  EXPECT_EQ(follower.steps.next(0ms), std::nullopt);
  EXPECT_EQ(follower.messages.nextMessage(0ms), std::nullopt);
}

TEST(FollowRigctld, AFrequencyOutsideTheCurveGivesNoStepAndOneMessage) {
  Rigctld rigctld;
  Follower follower(rigctld.address());
  EXPECT_EQ(follower.messages.nextMessage(kSoon), kDummyOutsideMessage);
  rigctld.setFrequency(7100000);
  EXPECT_EQ(follower.steps.next(kSoon), "1000");

  rigctld.setFrequency(7400000);
  std::this_thread::sleep_for(kAFewPolls);
  rigctld.setFrequency(6900000);
  std::this_thread::sleep_for(kAFewPolls);
  rigctld.setFrequency(7100000);
  EXPECT_EQ(follower.steps.next(kSoon), "1000");  // back inside: printed again

  const std::vector<std::string> expected = {
      "7100 kHz is inside the curve",
      "7400 kHz is outside the curve (7000 to 7300 kHz)",
      "7100 kHz is inside the curve",
  };
  for (const std::string& message : expected)
    EXPECT_EQ(follower.messages.nextMessage(kSoon), message);
  EXPECT_EQ(follower.stop(), 0);
  EXPECT_EQ(follower.messages.nextMessage(0ms), std::nullopt);
}

TEST(FollowRigctld, ANumberThatIsNoFrequencyIsSaidOnceAndTheFollowingGoesOn) {
  Rigctld rigctld;
  Follower follower(rigctld.address());
  followIntoTheCurve(rigctld, follower);
  rigctld.setFrequency(-5000);
  EXPECT_EQ(follower.messages.nextMessage(kSoon),
            "the radio reads -5000 Hz, which is no frequency");
  std::this_thread::sleep_for(kAFewPolls);
  rigctld.setFrequency(7150000);
  EXPECT_EQ(follower.steps.next(kSoon), "1500");
  EXPECT_EQ(follower.stop(), 0);
  EXPECT_EQ(follower.messages.nextMessage(0ms), std::nullopt) << "no failure, no reconnection";
}

TEST(FollowRigctld, WaitsForAStoppedRigctldAndGoesOnWhenItIsBack) {
  Rigctld rigctld;
  Follower follower(rigctld.address());
  followIntoTheCurve(rigctld, follower);

  rigctld.stop();
  EXPECT_EQ(follower.messages.nextMessage(kSoon),
            "the radio does not answer (cannot read the frequency from " + rigctld.address() +
                ": IO error); trying again");
  std::this_thread::sleep_for(1500ms);  // a few tries, said once
  rigctld.start();
  // The back-off has reached 1.6 s by now and grows to 5 s at most.
  EXPECT_EQ(follower.messages.nextMessage(8s), "the radio answers again");
  EXPECT_EQ(follower.messages.nextMessage(kSoon), kDummyOutsideMessage);  // the dummy started anew
  rigctld.setFrequency(7150000);
  EXPECT_EQ(follower.steps.next(kSoon), "1500");
  EXPECT_EQ(follower.stop(), 0);
}

TEST(FollowRigctld, StartsBeforeRigctldAndWaitsForIt) {
  Rigctld rigctld;
  rigctld.stop();
  Follower follower(rigctld.address());
  EXPECT_EQ(follower.messages.nextMessage(kSoon), "the radio does not answer (cannot open " +
                                                      rigctld.address() +
                                                      ": Connection refused); trying again");
  rigctld.start();
  EXPECT_EQ(follower.messages.nextMessage(8s), "the radio answers");
  EXPECT_EQ(follower.messages.nextMessage(kSoon), kDummyOutsideMessage);
  EXPECT_EQ(follower.stop(), 0);
}

TEST(FollowRigctld, AHungRigctldIsNoticedWithinAboutASecond) {
  Rigctld rigctld;
  Follower follower(rigctld.address());
  EXPECT_EQ(follower.messages.nextMessage(kSoon), kDummyOutsideMessage);
  // A change's way from rigctl to its step line, at this machine's pace:
  // what the notice of a hung rigctld takes beside the read's own timeout.
  const Duration changeSeen = timeOf([&] {
    rigctld.setFrequency(7100000);
    EXPECT_EQ(follower.steps.next(kSoon), "1000");
  });
  EXPECT_EQ(follower.messages.nextMessage(kSoon), "7100 kHz is inside the curve");
  rigctld.freeze();
  const auto frozen = Clock::now();
  EXPECT_EQ(follower.messages.nextMessage(kSoon),
            "the radio does not answer (cannot read the frequency from " + rigctld.address() +
                ": Communication timed out); trying again");
  // The pause to the next poll, one timeout and a change's way; a second try
  // or a longer timeout would take a whole timeout more.
  const Duration noticed = Clock::now() - frozen;
  EXPECT_LT(noticed, FollowSettings{}.interval + kNetRigctlTimeout + 2 * changeSeen)
      << milliseconds(noticed) << " ms, a change seen in " << milliseconds(changeSeen) << " ms";
  rigctld.thaw();
  EXPECT_EQ(follower.messages.nextMessage(10s), "the radio answers again");
  rigctld.setFrequency(7150000);
  EXPECT_EQ(follower.steps.next(kSoon), "1500");
  EXPECT_EQ(follower.stop(), 0);
}

TEST(FollowRigctld, AStopSignalEndsItAtOnceWithTheRigClosed) {
  Rigctld rigctld;
  // What a stop is held to: rigctl's own exchange with rigctld at this
  // machine's pace, a start, a connection, a setting and a close. A stop
  // that waited for the next poll or for an answer to the close would take
  // a pause or a timeout of the port more.
  const Duration exchange = quickestRun(3, [&] { rigctld.setFrequency(7100000); });
  // The first poll gives the step; a stop that waited for the next would
  // take this long.
  constexpr std::chrono::milliseconds kLongInterval = 10s;
  Duration stopped = Duration::max();
  for (int round = 0; round < 3 && stopped >= exchange; ++round) {
    Follower follower(rigctld.address(), {kLongInterval, 0.5});
    ASSERT_EQ(follower.steps.next(kSoon), "1000");
    EXPECT_TRUE(connectedTo(rigctld.port()));
    const auto start = Clock::now();
    EXPECT_EQ(follower.stop(), 0);
    stopped = std::min(stopped, Duration(Clock::now() - start));
    EXPECT_FALSE(connectedTo(rigctld.port()));
  }
  EXPECT_LT(stopped, 2 * exchange)
      << milliseconds(stopped) << " ms against rigctl's " << milliseconds(exchange) << " ms";
}

}  // namespace
}  // namespace tunlin::curve::testing
