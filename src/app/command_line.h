#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tunlin {

// What the program says to a command line instead of running.
struct CommandLineReply {
  std::string text;
  bool toStandardError = false;
  int exitStatus = 0;
};

inline constexpr int kUsageErrorStatus = 2;

// No arguments: nothing to say, the run goes ahead. --help (or -h) and
// --version, alone, are answered on standard output; anything else is a
// usage error.
std::optional<CommandLineReply> replyToArguments(std::span<const std::string_view> arguments);

// The reply to the process's own command line, written out before the
// terminal is touched; its exit status, or nothing when the run goes ahead.
std::optional<int> answerCommandLine(int argc, const char* const* argv);

}  // namespace tunlin
