#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "curve/command/command_line.h"
#include "curve/command/commands.h"
#include "curve/controller/move_command.h"
#include "curve/follow/follow_command.h"
#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "files/standard_streams.h"

int main(int argc, char** argv) {
  namespace curve = tunlin::curve;
  // The descriptors 0 to 2 were filled before anything could take them
  // (files/standard_streams); output into a closed one would be lost.
  if (tunlin::standardStreamsClosedAtStart().output) {
    std::fputs("tunlin-curve: standard output is closed\n", stderr);
    return 1;
  }
  // A file too large must fail its write, not kill the program.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  try {
    const curve::CommandLine line = curve::parseCommandLine(arguments);
    switch (line.command) {
      case curve::Command::help:
        return curve::runHelp(line);
      case curve::Command::version:
        return curve::runVersion();
      case curve::Command::fit:
        return curve::runFit(line);
      case curve::Command::compare:
        return curve::runCompare(line);
      case curve::Command::step:
        return curve::runStep(line);
      case curve::Command::freq:
        return curve::runFreq(line);
      case curve::Command::plot:
        return curve::runPlot(line);
      case curve::Command::sweep:
        return curve::runSweep(line);
      case curve::Command::follow:
        return curve::runFollowCommand(line);
      case curve::Command::move:
        return curve::runMoveCommand(line);
    }
    return 1;
  } catch (const curve::UsageError& error) {
    std::fputs(curve::withinLineWidth("tunlin-curve: " + std::string(error.what())).c_str(),
               stderr);
    std::fputs("Try 'tunlin-curve --help' for more information.\n", stderr);
    return 2;
  } catch (const curve::CurveError& error) {
    std::fputs(curve::withinLineWidth("tunlin-curve: " + std::string(error.what())).c_str(),
               stderr);
    return 1;
  } catch (const std::bad_alloc&) {
    std::fputs("tunlin-curve: out of memory\n", stderr);
    return 1;
  }
}
