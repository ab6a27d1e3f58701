#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string_view>
#include <vector>

#include "curve/command_line.h"
#include "curve/commands.h"
#include "curve/curve_error.h"
#include "curve/follow/follow_command.h"

int main(int argc, char** argv) {
  namespace curve = tunlin::curve;
  // A file too large must fail its write, not kill the program.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  try {
    const curve::CommandLine line = curve::parseCommandLine(arguments);
    if (line.command == curve::Command::follow) return curve::runFollowCommand(line);
    return curve::runCommand(line);
  } catch (const curve::UsageError& error) {
    std::fprintf(stderr, "tunlin-curve: %s\nTry 'tunlin-curve --help' for more information.\n",
                 error.what());
    return 2;
  } catch (const curve::CurveError& error) {
    std::fprintf(stderr, "tunlin-curve: %s\n", error.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fputs("tunlin-curve: out of memory\n", stderr);
    return 1;
  }
}
