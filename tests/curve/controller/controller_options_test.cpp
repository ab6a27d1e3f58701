#include "curve/controller/controller_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve/command/usage_error.h"
#include "support/error_message.h"

namespace tunlin::curve {
namespace {

using namespace std::chrono_literals;
using tunlin::testing::errorMessageOf;

ControllerOptions optionsOf(std::vector<std::string_view> arguments) {
  return controllerOptionsOf(parseCommandLine(arguments));
}

// The message of the usage error of the options, or "(no error)".
std::string optionsRefusal(std::vector<std::string_view> arguments) {
  return errorMessageOf<UsageError>([&] { optionsOf(std::move(arguments)); });
}

TEST(ControllerOptions, MoveAndFollowTakeTheControllersOptions) {
  const ControllerOptions move = optionsOf(
      {"move", "7074", "--controller", "/dev/ttyACM0", "--controller-speed=9600", "--command",
       "G1 X{step} F3000", "--home", "--at-step", "-20", "--controller-timeout", "2.5",
       "--move-timeout", "0.0015", "--approach", "down", "--overshoot", "250"});
  EXPECT_EQ(move.target->path, "/dev/ttyACM0");
  EXPECT_EQ(move.baud, 9600);
  EXPECT_EQ(move.protocol.protocol, ControllerProtocol::grbl);
  EXPECT_EQ(move.protocol.command.line({12, 7074, {}}), "G1 X12 F3000\n");
  EXPECT_TRUE(move.protocol.home);
  EXPECT_EQ(move.protocol.atStep, -20);
  EXPECT_EQ(move.protocol.answerTimeout, 2500ms);
  EXPECT_EQ(move.protocol.moveTimeout, 2ms) << "whole milliseconds, rounded up";

  const ControllerOptions follow =
      optionsOf({"follow", "--controller", "grbl.local:23", "--protocol", "line", "--print"});
  EXPECT_EQ(follow.target->host, "grbl.local");
  EXPECT_EQ(follow.baud, 115200);
  EXPECT_EQ(follow.protocol.protocol, ControllerProtocol::line);
  EXPECT_EQ(follow.protocol.command.line({12, 7074, {}}), "12\n");
  EXPECT_EQ(follow.protocol.answerTimeout, 10s);
  EXPECT_EQ(follow.protocol.moveTimeout, 120s);

  EXPECT_FALSE(optionsOf({"move", "7074", "--dry-run"}).target) << "a dry run opens nothing";
}

TEST(ControllerOptions, RefuseWhatDoesNotFitTogether) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"move", "7074"}, "move wants --controller TARGET (or --dry-run)"},
      {{"follow", "--print"}, "--print needs --controller TARGET"},
      {{"follow", "--approach", "up"}, "--approach needs --controller TARGET"},
      {{"step", "7074", "--controller", "/dev/ttyUSB0"}, "--controller is no option of step"},
      {{"follow", "--dry-run", "--controller", "/dev/x"}, "--dry-run is no option of follow"},
      {{"move", "7074", "--print", "--dry-run"}, "--print is no option of move"},
      {{"move", "7074", "--dry-run", "--protocol", "marlin"},
       "--protocol wants grbl or line, not 'marlin'"},
      {{"move", "7074", "--controller", "host:23", "--controller-speed", "9600"},
       "--controller-speed is for a serial port, not HOST:PORT"},
      {{"move", "7074", "--controller", "/dev/x", "--controller-speed", "12345"},
       "--controller-speed wants a speed a serial port runs at (9600, 19200, 38400, 57600, "
       "115200, 230400, ...), not '12345'"},
      {{"move", "7074", "--dry-run", "--home", "--protocol", "line"},
       "--home needs --protocol grbl: a line controller has no homing to ask for"},
      {{"move", "7074", "--dry-run", "--command", "G0 X{step}\nM2"},
       "--command is one line: it holds no line end"},
      {{"move", "7074", "--dry-run", "--command", "G0 X{step} ?"},
       "--command holds '?', which GRBL takes as a command of its own, not as part of the line"},
      {{"move", "7074", "--dry-run", "--command", "X{step} {error}"},
       "--command's fields are {step} and {khz}: a controller gets no {error}"},
      {{"move", "7074", "--dry-run", "--command", "X{stp}"},
       "--command has '{stp}': the fields are {step}, {khz} and {error}"},
      {{"move", "7074", "--dry-run", "--approach", "left"},
       "--approach wants up or down, not 'left'"},
      {{"move", "7074", "--dry-run", "--overshoot", "100"},
       "--overshoot needs --approach up|down (or --direction)"},
      {{"move", "7074", "--dry-run", "--overshoot", "-1"},
       "--overshoot wants a whole number from 0 to 19999998, not '-1'"},
      {{"move", "7074", "--dry-run", "--move-timeout", "0"},
       "--move-timeout wants a positive number, not '0'"},
      {{"move", "7074", "--dry-run", "--controller-timeout", "100000"},
       "--controller-timeout wants seconds from 0.001 to 86400, not '100000'"},
      {{"move", "7074", "--dry-run", "--at-step", "10000000"},
       "--at-step wants a whole number from -9999999 to 9999999, not '10000000'"},
      {{"move", "7074", "--dry-run", "--controller", "ttyUSB0"},
       "--controller wants a serial port's path (/dev/ttyUSB0, ./port) or HOST:PORT, not "
       "'ttyUSB0'"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(optionsRefusal(row.arguments), row.message);
  }
  // The line controller takes what GRBL would act on.
  EXPECT_EQ(optionsRefusal(
                {"move", "7074", "--dry-run", "--protocol", "line", "--command", "GO {step}!"}),
            "(no error)");
}

}  // namespace
}  // namespace tunlin::curve
