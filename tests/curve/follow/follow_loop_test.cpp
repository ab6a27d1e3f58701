#include "curve/follow/follow_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "curve/follow/linear_curve.h"

namespace tunlin::curve {
namespace {

using testing::linearCurve;

constexpr const char* kNoAnswer = "the radio does not answer (timed out); trying again";

// One poll and what the loop must answer to it. A poll without a reading is
// a failure to read, with the reason "timed out".
struct Poll {
  std::optional<double> hz;
  std::optional<std::int64_t> step;
  std::vector<std::string> messages = {};
  int pauseMs = 200;
};

void runPolls(FollowLoop& loop, const std::vector<Poll>& polls) {
  for (std::size_t i = 0; i < polls.size(); ++i) {
    const Poll& poll = polls[i];
    SCOPED_TRACE("poll " + std::to_string(i) +
                 (poll.hz ? " at " + std::to_string(*poll.hz) + " Hz" : " failing"));
    const PollAnswer answer = poll.hz ? loop.reading(*poll.hz) : loop.failure("timed out");
    EXPECT_EQ(answer.step, poll.step);
    EXPECT_EQ(answer.messages, poll.messages);
    EXPECT_EQ(answer.pause, std::chrono::milliseconds(poll.pauseMs));
  }
}

void runPolls(const std::vector<Poll>& polls, FollowSettings settings = {}) {
  FollowLoop loop(linearCurve(), settings);
  runPolls(loop, polls);
}

TEST(FollowLoop, PrintsTheFirstReadingThenEveryMoveOfTheMinimumChangeFromTheLastStepPrinted) {
  runPolls({
      {7100000, 1000},
      {7100000, std::nullopt},  // unchanged
      {7100300, std::nullopt},  // 0.3 kHz up
      {7100600, 1006},          // 0.6 from the step printed, 0.3 from the reading before
      {7100900, std::nullopt},
      {7101099, std::nullopt},  // 0.499 kHz
      {7101100, 1011},          // exactly the minimum change
      {7100600, 1006},          // down by as much
      {7250000, 2500},          // a jump
  });
}

TEST(FollowLoop, SaysOnceWhenOutsideTheCurveAndPrintsTheFirstReadingBackInside) {
  runPolls({
      // The dummy radio's frequency, far above a short-wave curve.
      {145000000, std::nullopt, {"145000 kHz is outside the curve (7000 to 7300 kHz)"}},
      {145001000, std::nullopt},
      {7100000, 1000, {"7100 kHz is inside the curve"}},
      {7100200, std::nullopt},
      {7300001, std::nullopt, {"7300.001 kHz is outside the curve (7000 to 7300 kHz)"}},
      {6999999, std::nullopt},  // outside on the other side: still the same stay outside
      // Back within the minimum change of the last step printed: it prints
      // all the same, since the loop may have gone elsewhere meanwhile.
      {7100200, 1002, {"7100.2 kHz is inside the curve"}},
      {7300000, 3000},  // the edges belong to the curve
      {7000000, 0},
  });
}

// Each message's numbers whole, with their units, whatever the radio reads.
TEST(FollowLoop, WritesExtremeReadingsWholeWithTheirUnits) {
  struct Case {
    double hz;
    bool frequency;
    std::string message;
  };
  const std::vector<Case> cases = {
      {1e308, true, "1e+305 kHz is outside the curve (7000 to 7300 kHz)"},
      {7.1e11, true, "7.1e+08 kHz is outside the curve (7000 to 7300 kHz)"},
      {0.4, true, "4e-04 kHz is outside the curve (7000 to 7300 kHz)"},
      {-1e308, false, "the radio reads -1e+308 Hz, which is no frequency"},
      {-123456789.5, false, "the radio reads -1.234568e+08 Hz, which is no frequency"},
      {NAN, false, "the radio reads nan Hz, which is no frequency"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FollowLoop loop(linearCurve(), {});
    const PollAnswer answer = c.frequency ? loop.reading(c.hz) : loop.noFrequency(c.hz);
    EXPECT_EQ(answer.messages, std::vector<std::string>{c.message});
  }
}

TEST(FollowLoop, SaysOnceThatTheRadioDoesNotAnswerAndBacksOffUpToFiveSeconds) {
  runPolls({
      {std::nullopt, std::nullopt, {kNoAnswer}, 400},
      {std::nullopt, std::nullopt, {}, 800},
      {std::nullopt, std::nullopt, {}, 1600},
      {std::nullopt, std::nullopt, {}, 3200},
      {std::nullopt, std::nullopt, {}, 5000},
      {std::nullopt, std::nullopt, {}, 5000},
      {7100000, 1000, {"the radio answers"}},
      {std::nullopt, std::nullopt, {kNoAnswer}, 400},  // a new outage starts the back-off anew
      {std::nullopt, std::nullopt, {}, 800},
      // The same frequency as before the outage: nothing new to print.
      {7100000, std::nullopt, {"the radio answers again"}},
      {std::nullopt, std::nullopt, {kNoAnswer}, 400},
      {145000000,
       std::nullopt,
       {"the radio answers again", "145000 kHz is outside the curve (7000 to 7300 kHz)"}},
  });
}

TEST(FollowLoop, SaysOnceThatAReadingIsNoFrequencyAndPollsOnAtTheInterval) {
  const std::string noFrequency = "the radio reads -5000 Hz, which is no frequency";
  enum class Kind { reading, noFrequency, failure };
  struct Case {
    Kind kind;
    double value;
    std::optional<std::int64_t> step;
    std::vector<std::string> messages;
    int pauseMs;
  };
  const std::vector<Case> cases = {
      {Kind::reading, 7100000, 1000, {}, 200},
      {Kind::noFrequency, -5000, std::nullopt, {noFrequency}, 200},
      {Kind::noFrequency, -5000, std::nullopt, {}, 200},
      {Kind::noFrequency, -7, std::nullopt, {}, 200},   // the same run of them
      {Kind::reading, 7100000, std::nullopt, {}, 200},  // unchanged: nothing to print
      {Kind::noFrequency, -5000, std::nullopt, {noFrequency}, 200},
      {Kind::failure, 0, std::nullopt, {kNoAnswer}, 400},
      {Kind::noFrequency, -5000, std::nullopt, {"the radio answers again", noFrequency}, 200},
      {Kind::reading, 7150000, 1500, {}, 200},
  };
  FollowLoop loop(linearCurve(), {});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("poll " + std::to_string(i));
    const Case& c = cases[i];
    const PollAnswer answer = c.kind == Kind::reading       ? loop.reading(c.value)
                              : c.kind == Kind::noFrequency ? loop.noFrequency(c.value)
                                                            : loop.failure("timed out");
    EXPECT_EQ(answer.step, c.step);
    EXPECT_EQ(answer.messages, c.messages);
    EXPECT_EQ(answer.pause, std::chrono::milliseconds(c.pauseMs));
  }
}

TEST(FollowLoop, BackOffStartsFromTheIntervalAndNeverFallsBelowIt) {
  struct Case {
    int intervalMs;
    std::vector<int> pausesMs;  // after each failure in a row
  };
  const std::vector<Case> cases = {
      {1, {2, 4, 8, 16}},
      {3000, {5000, 5000}},
      {5000, {5000, 5000}},
      {8000, {8000, 8000}},  // an interval longer than the longest retry pause wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("interval " + std::to_string(c.intervalMs) + " ms");
    FollowLoop loop(linearCurve(), {std::chrono::milliseconds(c.intervalMs), 0.5});
    for (int pause : c.pausesMs)
      EXPECT_EQ(loop.failure("x").pause, std::chrono::milliseconds(pause));
    EXPECT_EQ(loop.reading(7100000).pause, std::chrono::milliseconds(c.intervalMs));
  }
}

TEST(FollowLoop, MinimumChangeBoundaries) {
  struct Case {
    double minChangeKHz;
    double toHz;  // from 7100000 Hz, whose step is printed first
    bool prints;
  };
  const std::vector<Case> cases = {
      {0.1, 7100100, true},  {16.1, 7116100, true},  // 16.1 * 1000 comes out a hair above 16100
      {0.1, 7099900, true},  {0.1, 7100099, false}, {0.3, 7100300, true}, {0.7, 7099300, true},
      {1.0, 7100999, false}, {0, 7100000, false},  // 0: any change, but a change
      {0, 7100001, true},    {0, 7099999.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("min change " + std::to_string(c.minChangeKHz) + " kHz, to " +
                 std::to_string(c.toHz) + " Hz");
    FollowLoop loop(linearCurve(), {std::chrono::milliseconds(200), c.minChangeKHz});
    ASSERT_TRUE(loop.reading(7100000).step);
    EXPECT_EQ(loop.reading(c.toHz).step.has_value(), c.prints);
  }
}

TEST(FollowLoop, RefusesSettingsThatCannotWork) {
  struct Case {
    int intervalMs;
    double minChangeKHz;
  };
  const std::vector<Case> cases = {
      {0, 0.5}, {-200, 0.5}, {200, -0.1}, {200, std::nan("")}, {200, INFINITY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.intervalMs) + " ms, " + std::to_string(c.minChangeKHz));
    EXPECT_THROW(
        FollowLoop(linearCurve(), {std::chrono::milliseconds(c.intervalMs), c.minChangeKHz}),
        std::invalid_argument);
  }
}

}  // namespace
}  // namespace tunlin::curve
