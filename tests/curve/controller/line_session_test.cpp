/*
 * Drives a LineSession by hand, without a port or a running clock: the tests pass in the time and
 * the received text, and read what would be sent from takeOutput. A leg's line goes out only after
 * the answer to the one before, so the order of move, takeOutput and received matters. Refusals
 * and timeouts are checked through the fault's text.
 */
#include "curve/controller/line_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tunlin::curve {
namespace {

using namespace std::chrono_literals;

ProtocolSettings lineSettings() {
  ProtocolSettings settings;
  settings.protocol = ControllerProtocol::line;
  settings.command = ProtocolSettings::defaultCommand(ControllerProtocol::line);
  settings.range = {0, 1000};
  settings.moveTimeout = 30s;
  return settings;
}

TEST(LineSession, SendsEachLineAfterTheLastOnesOkInAnyCase) {
  ProtocolSettings settings = lineSettings();
  settings.approach = {Travel::up, 100};
  LineSession session(settings, {});
  ControllerTime now{};
  session.start(now);
  EXPECT_EQ(session.state(), ControllerSession::State::ready);
  EXPECT_EQ(session.takeOutput(), "") << "nothing before the first move";
  // The first move approaches: nothing says where it stands.
  session.move({500, 7100}, now);
  // Going up with an overshoot of 100, the first leg ends at 500 - 100 = 400.
  EXPECT_EQ(session.takeOutput(), "400\n");
  // The blank line and the spaces around OK must not count as a wrong answer.
  session.received("\r\n  OK \r\n", now);
  EXPECT_EQ(session.takeOutput(), "500\n");
  session.received("Ok\n", now);
  EXPECT_EQ(session.state(), ControllerSession::State::ready);
  EXPECT_EQ(session.position(), 500);
  // From the step last acknowledged: up, straight there.
  session.move({700, 7120}, now);
  EXPECT_EQ(session.takeOutput(), "700\n");
}

TEST(LineSession, AnyOtherAnswerIsAnErrorAndSilenceEndsItAtTheMoveTimeout) {
  LineSession refused(lineSettings(), {});
  ControllerTime now{};
  refused.start(now);
  refused.move({500, 7100}, now);
  refused.received("err: jammed\n", now);
  EXPECT_EQ(refused.state(), ControllerSession::State::failed);
  EXPECT_EQ(refused.fault()->text, "answered 'err: jammed' to '500'");
  // The refused move may have ended anywhere, so the session must not offer a step.
  EXPECT_EQ(refused.position(), std::nullopt);

  LineSession silent(lineSettings(), {});
  silent.start(now);
  silent.received("hello\n", now);  // between moves: no answer to anything
  silent.move({500, 7100}, now);
  EXPECT_EQ(silent.deadline(), now + 30s);
  silent.timePassed(now + 29s);
  EXPECT_EQ(silent.state(), ControllerSession::State::moving);
  // The limit itself counts as too late: at 29 s it still waits, at 30 s it ends.
  silent.timePassed(now + 30s);
  EXPECT_EQ(silent.fault()->text, "does not answer: nothing came within 30 s of '500'");
}

TEST(LineSession, AtStepSaysWhereTheFirstMoveStartsFrom) {
  ProtocolSettings settings = lineSettings();
  settings.approach = {Travel::down, 100};
  settings.atStep = 900;
  LineSession first(settings, {});
  first.start({});
  first.move({500, 7100}, {});
  EXPECT_EQ(first.takeOutput(), "500\n") << "down from 900";
  LineSession later(settings, {false, false});
  later.start({});
  later.move({500, 7100}, {});
  // Without atStep the start is unknown, so the approach goes to 500 + 100 = 600 first.
  EXPECT_EQ(later.takeOutput(), "600\n") << "--at-step tells the run's start alone";
}

}  // namespace
}  // namespace tunlin::curve
