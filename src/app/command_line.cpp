#include "app/command_line.h"

#include <unistd.h>

#include <initializer_list>
#include <vector>

#include "console/terminal/descriptor_writes.h"
#include "tuning/version.h"

namespace tunlin {
namespace {

constexpr std::string_view kUsageLine = "Usage: tunlin [-h | --help | --version]\n";

constexpr std::string_view kHelpText =
    "\n"
    "Computes the step-to-frequency curve of a loop antenna tuned by a variable\n"
    "capacitor that a stepper motor turns. From the band edges (kHz), the\n"
    "capacitor's maximum capacitance (pF) and the range of step positions it\n"
    "shows the coil's inductance, the minimum capacitance and the capacitance per\n"
    "step on an 80x25 text screen, lists the frequency at every n-th step and\n"
    "writes that table to 80loop1.txt. Without arguments it starts the dialog.\n"
    "\n"
    "Keys:\n"
    "  first question   Y built-in parameters, N enter them, H or ? this help text\n"
    "  entry line       Enter takes it; Ins, Backspace, Del, Home, End, arrows, Tab;\n"
    "                   Esc erases it; Ctrl-C breaks off the run\n"
    "  Ok ? Y/N/Q>      Y accept, N enter all six again, any other key quits\n"
    "  help text        any key next page, Z back to the first question, Q quit\n"
    "\n"
    "Batch mode: when standard input is not a terminal, its bytes are the keys;\n"
    "when standard output is not one, the screen text goes there.\n"
    "  printf 'n0\\r3500\\r100\\r3800\\r100\\r50\\ryy' | tunlin > listing.txt\n"
    "\n"
    "Files:\n"
    "  80loop1.txt      the curve, written in the current directory\n"
    "  varcos.txt       the help text, read from the current directory; when there\n"
    "                   is none, the copy installed in share/tunlin/ beside the\n"
    "                   program's bin/ (/usr/share/tunlin/varcos.txt in the package)\n"
    "\n"
    "Exit status:\n"
    "  0                a normal end, also quitting and the quiet ends\n"
    "  2                a usage error\n"
    "  5 to 76          a fault: the number of its German message\n"
    "  130              Ctrl-C in an entry line\n"
    "  128 + n          ended by signal n\n"
    "\n"
    "The manual: man tunlin\n";

bool isHelp(std::string_view argument) {
  return argument == "-h" || argument == "--help";
}

bool isOption(std::string_view argument) {
  return isHelp(argument) || argument == "--version";
}

// Appended piece by piece: g++ 12 takes a string inserted before another for
// an overlapping copy (-Wrestrict).
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text.append(part);
  return text;
}

}  // namespace

std::optional<CommandLineReply> replyToArguments(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return std::nullopt;
  if (arguments.size() == 1 && isHelp(arguments[0])) {
    return CommandLineReply{joined({kUsageLine, kHelpText}), false, 0};
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    return CommandLineReply{joined({"tunlin ", kVersionNumber, "\n"}), false, 0};
  }
  // The first argument that does not belong: an unknown one, or one too many.
  const std::string_view offending = isOption(arguments[0]) ? arguments[1] : arguments[0];
  return CommandLineReply{joined({"tunlin: unexpected argument '", offending, "'\n", kUsageLine}),
                          true, kUsageErrorStatus};
}

std::optional<int> answerCommandLine(int argc, const char* const* argv) {
  // A program may be started without even its own name (argc 0).
  std::vector<std::string_view> arguments;
  for (int index = 1; index < argc; ++index) arguments.emplace_back(argv[index]);
  const std::optional<CommandLineReply> reply = replyToArguments(arguments);
  if (!reply) return std::nullopt;
  writeAll(reply->toStandardError ? STDERR_FILENO : STDOUT_FILENO, reply->text);
  return reply->exitStatus;
}

}  // namespace tunlin
