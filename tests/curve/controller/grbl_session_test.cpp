#include "curve/controller/grbl_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/text_helpers.h"

namespace tunlin::curve {
namespace {

using namespace std::chrono_literals;
using tunlin::testing::occurrences;

ProtocolSettings settingsOf(bool home = false, std::optional<std::int64_t> atStep = {}) {
  ProtocolSettings settings;
  settings.range = {0, 100'000};
  settings.home = home;
  settings.atStep = atStep;
  return settings;
}

std::string idleAt(double x, const char* extra = "") {
  return "<Idle|MPos:" + std::to_string(x) + ",0.000,0.000|FS:0,0" + extra + ">\r\n";
}

// A GRBL session and the clock it is told, with what it sent.
struct Conversation {
  explicit Conversation(ProtocolSettings settings = settingsOf(), SessionStart start = {})
      : session(std::move(settings), start) {
    session.start(now);
  }
  // What was sent since the last call.
  std::string sent() { return session.takeOutput(); }
  std::string answer(std::string_view bytes) {
    session.received(bytes, now);
    return sent();
  }
  std::string wait(std::chrono::milliseconds time) {
    now += time;
    session.timePassed(now);
    return sent();
  }
  // Woken at `x` with the offset known, set up, and ready.
  void wakeAt(double x) {
    EXPECT_EQ(sent(), "?");
    EXPECT_EQ(answer(idleAt(x, "|WCO:0.000,0.000,0.000")), "G21 G90\n");
    EXPECT_EQ(answer("ok\r\n"), "?");
    EXPECT_EQ(answer(idleAt(x)), "");
    ASSERT_EQ(session.state(), ControllerSession::State::ready);
  }
  std::string faultText() const { return session.fault() ? session.fault()->text : ""; }

  ControllerTime now{};
  GrblSession session;
};

TEST(GrblSession, WakesSetsUpMovesAndPollsAtFiveTimesASecondUntilIdleAtTheTarget) {
  Conversation grbl;
  grbl.wakeAt(100);
  EXPECT_EQ(grbl.session.position(), 100);

  grbl.session.move({500, 7100.5}, grbl.now);
  EXPECT_EQ(grbl.sent(), "?") << "where the move starts from";
  EXPECT_EQ(grbl.answer(idleAt(100)), "G0 X500\n");
  EXPECT_EQ(grbl.session.state(), ControllerSession::State::moving);
  // ok: queued, not there.
  EXPECT_EQ(grbl.answer("ok\r\n"), "?");
  EXPECT_EQ(grbl.answer("<Run|MPos:250.000,0.000,0.000|FS:500,0>\r\n"), "");
  EXPECT_EQ(grbl.session.position(), 250);
  EXPECT_EQ(grbl.wait(100ms), "") << "no more than five queries a second";
  EXPECT_EQ(grbl.wait(100ms), "?");
  // Idle elsewhere is not arrived; Idle at the target is.
  EXPECT_EQ(grbl.answer("<Run|MPos:499.000,0.000,0.000|FS:500,0>\r\n"), "");
  EXPECT_EQ(grbl.session.state(), ControllerSession::State::moving);
  EXPECT_EQ(grbl.wait(200ms), "?");
  EXPECT_EQ(grbl.answer(idleAt(500)), "");
  EXPECT_EQ(grbl.session.state(), ControllerSession::State::ready);
  EXPECT_EQ(grbl.session.position(), 500);
  EXPECT_EQ(grbl.session.lastSent(), "G0 X500");
  EXPECT_EQ(grbl.wait(10s), "") << "no queries while it waits for the next move";
}

TEST(GrblSession, TakesNoPushedLineOrOneFromBeforeItForAnAnswer) {
  Conversation grbl;
  EXPECT_EQ(grbl.sent(), "?");
  // Left over from before: neither answers anything of this session.
  EXPECT_EQ(grbl.answer("ok\r\nerror:20\r\n[MSG:Pgm End]\r\n"), "");
  EXPECT_EQ(grbl.answer(idleAt(0, "|WCO:0.000,0.000,0.000")), "G21 G90\n");
  EXPECT_EQ(grbl.answer("[MSG:Caution]\r\n>G54:ok\r\n$0=10\r\n"), "");
  EXPECT_EQ(grbl.answer("ok\r\n"), "?");
  EXPECT_EQ(grbl.session.state(), ControllerSession::State::starting);
}

TEST(GrblSession, FindsTheWorkPositionFromTheReportsOrElseFromItsOffsets) {
  {
    SCOPED_TRACE("WPos");
    Conversation grbl;
    grbl.sent();
    EXPECT_EQ(grbl.answer("<Idle|WPos:42.000,0.000,0.000|FS:0,0>\r\n"), "G21 G90\n");
    EXPECT_EQ(grbl.answer("ok\r\n"), "?");
    grbl.answer("<Idle|WPos:42.000,0.000,0.000|FS:0,0>\r\n");
    EXPECT_EQ(grbl.session.position(), 42);
  }
  {
    SCOPED_TRACE("MPos, and no WCO yet: $G and $#");
    Conversation grbl;
    grbl.sent();
    EXPECT_EQ(grbl.answer(idleAt(100)), "G21 G90\n");
    EXPECT_EQ(grbl.answer("ok\r\n"), "?");
    EXPECT_EQ(grbl.answer(idleAt(100)), "$G\n");
    EXPECT_EQ(grbl.answer("[GC:G0 G55 G17 G21 G90 G94 M5 M9 T0 F0 S0]\r\nok\r\n"), "$#\n");
    EXPECT_EQ(grbl.answer("[G54:5.000,0.000,0.000]\r\n[G55:10.000,0.000,0.000]\r\n"
                          "[G92:-2.000,0.000,0.000]\r\n[TLO:0.000]\r\nok\r\n"),
              "");
    EXPECT_EQ(grbl.session.state(), ControllerSession::State::ready);
    EXPECT_EQ(grbl.session.position(), 92) << "MPos - (G55 + G92)";
  }
}

TEST(GrblSession, AResetAtTheWakeLeavesThePositionUnknownUnlessTheUserSaysWhatToDo) {
  const std::string banner = "\r\nGrbl 1.1h ['$' for help]\r\n";
  struct Case {
    const char* name;
    ProtocolSettings settings;
    SessionStart start;
    std::vector<std::string> lines;  // each after the last one's ok
    bool ready;
  };
  const std::vector<Case> cases = {
      {"nothing said", settingsOf(), {}, {}, false},
      {"--home", settingsOf(true), {}, {"$H\n", "G21 G90\n"}, true},
      {"--at-step", settingsOf(false, 250), {}, {"G21 G90\n", "G92 X250\n"}, true},
      {"--home --at-step", settingsOf(true, 250), {}, {"$H\n", "G21 G90\n", "G92 X250\n"}, true},
      // Told at the start of a run, not after a reset later in it.
      {"--at-step later", settingsOf(false, 250), {false, false}, {}, false},
      {"--home --at-step later",
       settingsOf(true, 250),
       {false, false},
       {"$H\n", "G21 G90\n", "G92 X250\n"},
       true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    Conversation grbl(row.settings, row.start);
    EXPECT_EQ(grbl.sent(), "?");
    // The reset drops the query: it is asked again.
    EXPECT_EQ(grbl.answer(banner), "?");
    std::string next = grbl.answer(idleAt(0, "|WCO:0.000,0.000,0.000"));
    for (const std::string& line : row.lines) {
      EXPECT_EQ(next, line);
      next = grbl.answer("ok\r\n");
    }
    if (row.ready) {
      EXPECT_EQ(next, "?");
      // The report after G92 gives the new offset.
      grbl.answer(idleAt(0, "|WCO:-250.000,0.000,0.000"));
      EXPECT_EQ(grbl.session.state(), ControllerSession::State::ready);
      EXPECT_FALSE(grbl.session.positionLost());
    } else {
      EXPECT_EQ(next, "") << "nothing sent";
      EXPECT_EQ(grbl.session.state(), ControllerSession::State::failed);
      EXPECT_EQ(grbl.session.fault()->kind, ControllerFault::Kind::lost);
      EXPECT_TRUE(grbl.session.positionLost());
      EXPECT_TRUE(tunlin::testing::contains(grbl.faultText(), "its position is unknown"))
          << grbl.faultText();
    }
  }
}

TEST(GrblSession, AnAlarmSendsNothingButAHomingWhereAskedAndNeverAnUnlock) {
  {
    Conversation grbl;
    grbl.sent();
    EXPECT_EQ(grbl.answer("ALARM:1\r\n<Alarm|MPos:0.000,0.000,0.000|FS:0,0>\r\n"), "");
    EXPECT_EQ(grbl.faultText(),
              "is in alarm ('ALARM:1'): its position is unknown, so nothing is sent; --home homes "
              "it (tunlin-curve never unlocks it with $X)");
  }
  {
    Conversation grbl(settingsOf(true));
    grbl.sent();
    EXPECT_EQ(grbl.answer("<Alarm|MPos:0.000,0.000,0.000|FS:0,0>\r\n"), "$H\n");
    EXPECT_EQ(grbl.wait(60s), "") << "homing may take the move timeout";
    EXPECT_EQ(grbl.answer("ok\r\n"), "G21 G90\n");
  }
}

TEST(GrblSession, ErrorsAlarmsAndResetsDuringAMoveEndItQuotingThem) {
  struct Case {
    std::string answer;
    ControllerFault::Kind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"error:9\r\n", ControllerFault::Kind::refused, "answered 'error:9' to 'G0 X500'"},
      {"ALARM:2\r\n", ControllerFault::Kind::lost,
       "raised an alarm ('ALARM:2'): its position is unknown, so nothing more is sent; --home "
       "homes it first"},
      {"\r\nGrbl 1.1h ['$' for help]\r\n", ControllerFault::Kind::lost,
       "was reset ('Grbl 1.1h ['$' for help]'): its position is unknown, so nothing more is "
       "sent; --home homes it first"},
      {"<Alarm|MPos:0.000,0.000,0.000|FS:0,0>\r\n", ControllerFault::Kind::lost,
       "is in alarm: its position is unknown, so nothing more is sent; --home homes it first"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.answer);
    Conversation grbl;
    grbl.wakeAt(100);
    grbl.session.move({500, 7100}, grbl.now);
    grbl.sent();
    EXPECT_EQ(grbl.answer(idleAt(100)), "G0 X500\n");
    EXPECT_EQ(grbl.answer(row.answer + "ok\r\n"), "");
    EXPECT_EQ(grbl.session.state(), ControllerSession::State::failed);
    EXPECT_EQ(grbl.session.fault()->kind, row.kind);
    EXPECT_EQ(grbl.faultText(), row.text);
    EXPECT_EQ(grbl.wait(1s), "") << "nothing after the fault";
  }
}

// From 100 to 500: the move sent and acknowledged, its arrival to come.
void moveAcknowledged(Conversation& grbl) {
  grbl.wakeAt(100);
  grbl.session.move({500, 7100}, grbl.now);
  grbl.sent();
  grbl.answer(idleAt(100));
  grbl.answer("ok\r\n");
}

TEST(GrblSession, SilenceEndsItAtTheAnswerTimeoutAndAMoveAtTheMoveTimeout) {
  {
    SCOPED_TRACE("no status report");
    Conversation grbl;
    std::string queries = grbl.sent();
    for (int second = 0; second < 10; ++second) queries += grbl.wait(1s);
    // Asked again each second, as a starting controller drops it.
    EXPECT_EQ(queries, std::string(10, '?'));
    EXPECT_EQ(grbl.faultText(),
              "does not answer: no status report came within 10 s of the query '?'");
  }
  {
    SCOPED_TRACE("no ok");
    Conversation grbl;
    grbl.sent();
    EXPECT_EQ(grbl.answer(idleAt(0, "|WCO:0.000,0.000,0.000")), "G21 G90\n");
    EXPECT_EQ(grbl.wait(9999ms), "");
    EXPECT_EQ(grbl.session.state(), ControllerSession::State::starting);
    grbl.wait(1ms);
    EXPECT_EQ(grbl.faultText(), "does not answer: nothing came within 10 s of 'G21 G90'");
  }
  {
    SCOPED_TRACE("no arrival");
    Conversation grbl;
    moveAcknowledged(grbl);
    for (int poll = 0; poll < 600; ++poll) {
      if (grbl.wait(200ms) == "?") grbl.answer("<Run|MPos:300.000,0.000,0.000|FS:500,0>\r\n");
    }
    EXPECT_EQ(grbl.faultText(), "did not arrive at 500 within 120 s (it is at 300)");
  }
  {
    SCOPED_TRACE("idle elsewhere");
    Conversation grbl;
    moveAcknowledged(grbl);
    for (int poll = 0; poll < 10; ++poll) {
      if (grbl.wait(200ms) == "?") grbl.answer(idleAt(19.685));
    }
    EXPECT_EQ(grbl.faultText(),
              "stopped at 19.685, not at 500: one step must be one unit ($100) and positions be "
              "reported in millimetres ($13=0)");
  }
}

TEST(GrblSession, WaitsForAMoveUnderWayAndRefusesAHold) {
  {
    Conversation grbl;
    grbl.sent();
    EXPECT_EQ(grbl.answer("<Run|MPos:10.000,0.000,0.000|FS:500,0|WCO:0.000,0.000,0.000>\r\n"), "");
    EXPECT_EQ(grbl.wait(200ms), "?");
    EXPECT_EQ(grbl.answer(idleAt(20)), "G21 G90\n");
  }
  {
    Conversation grbl;
    grbl.sent();
    EXPECT_EQ(grbl.answer("<Hold:0|MPos:10.000,0.000,0.000|FS:0,0>\r\n"), "");
    EXPECT_EQ(grbl.faultText(),
              "is in the state 'Hold:0', in which it is not moved: resume it (~) or reset it "
              "(Ctrl-X) first");
  }
}

TEST(GrblSession, ApproachesFromItsSideAndSendsEachLineAfterTheLastOnesOk) {
  ProtocolSettings settings = settingsOf();
  settings.approach = {Travel::up, 100};
  settings.command = StepFormat::parse("G1 X{step} F6000 ({khz})", "--command");
  Conversation grbl(settings);
  grbl.wakeAt(500);
  grbl.session.move({300, 7030.25}, grbl.now);
  grbl.sent();
  EXPECT_EQ(grbl.answer(idleAt(500)), "G1 X200 F6000 (7030.250)\n");
  EXPECT_EQ(grbl.answer("ok\r\n"), "G1 X300 F6000 (7030.250)\n");
  EXPECT_EQ(grbl.answer("ok\r\n"), "?");
  EXPECT_EQ(grbl.answer(idleAt(300)), "");
  EXPECT_EQ(grbl.session.state(), ControllerSession::State::ready);
  // From below it goes straight there.
  grbl.session.move({400, 7040}, grbl.now);
  grbl.sent();
  EXPECT_EQ(grbl.answer(idleAt(300)), "G1 X400 F6000 (7040.000)\n");
}

TEST(GrblSession, AStopHoldsAMoveUnderWayAndSendsNothingMore) {
  Conversation grbl;
  grbl.wakeAt(100);
  grbl.session.move({500, 7100}, grbl.now);
  grbl.sent();
  grbl.answer(idleAt(100));
  grbl.answer("ok\r\n");
  grbl.session.stop();
  EXPECT_EQ(grbl.sent(), "!");
  EXPECT_EQ(grbl.session.state(), ControllerSession::State::stopped);
  EXPECT_EQ(grbl.wait(1s) + grbl.answer(idleAt(300)), "");

  Conversation idle;
  idle.wakeAt(100);
  idle.session.stop();
  EXPECT_EQ(idle.sent(), "") << "nothing to hold";
}

TEST(LinesOfAMove, AreTheSetUpAndTheMoveAsTheSessionSendsThem) {
  ProtocolSettings settings = settingsOf(true, 1200);
  settings.approach = {Travel::down, 50};
  EXPECT_EQ(linesOfAMove(settings, {1000, 7074}),
            (std::vector<std::string>{"$H", "G21 G90", "G92 X1200", "G0 X1000"}));
  settings.home = false;
  settings.atStep.reset();
  EXPECT_EQ(linesOfAMove(settings, {1000, 7074}),
            (std::vector<std::string>{"G21 G90", "G0 X1050", "G0 X1000"}));
  settings.protocol = ControllerProtocol::line;
  settings.command = ProtocolSettings::defaultCommand(ControllerProtocol::line);
  EXPECT_EQ(linesOfAMove(settings, {1000, 7074}), (std::vector<std::string>{"1050", "1000"}));
}

}  // namespace
}  // namespace tunlin::curve
