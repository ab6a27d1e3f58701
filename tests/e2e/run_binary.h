#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/program_texts.h"
#include "support/scratch_directory.h"

namespace tunlin::e2e {

struct RunOutput {
  std::string standardOutput;
  std::string standardError;
  int exitStatus = -1;  // -1 when the program did not exit normally
  int signal = 0;       // the signal that ended it, if one did
};

using testing::killChild;
using testing::ScratchDirectory;
using testing::waitForChild;

// Variables set for the program (a null value unsets one).
using Environment = std::vector<std::pair<std::string, const char*>>;

// How the program is started, beyond its directory and input.
struct RunOptions {
  // Resource limits set for the program alone (RLIMIT_FSIZE, RLIMIT_NOFILE).
  std::vector<std::pair<int, rlim_t>> limits{};
  // Standard streams closed when it starts, as `<&-`, `>&-` and `2>&-` do; a
  // closed standard output or error cannot be captured.
  bool closeInput = false;
  bool closeOutput = false;
  bool closeError = false;
  // A file (or device) the standard output goes to instead of the capture.
  std::string outputFile{};
  // The standard error goes where the standard output goes, as `2>&1`.
  bool errorToOutput = false;
  // Run through `setpriv` as the unprivileged user 65534 (needs root).
  bool unprivileged = false;
  Environment environment{};
  // Another program file than the built one (an installed or unpacked
  // copy), and the arguments it is given.
  std::string program{};
  std::vector<std::string> arguments{};
};

// How a child ended after `signal` was sent to it: "signal N" for a death by
// signal N, "exit status N" for an exit, "still running" (it is then killed)
// when it has not ended within two seconds.
std::string endAfterSignal(pid_t child, int signal);
inline std::string deathBy(int signal) {
  return "signal " + std::to_string(signal);
}

using testing::reportOnOutput;
// A fault report's copy on the standard error: the message as the locale's character set
// gives it, LF line ends, and for a fault of a file operation the line
// "tunlin: " + reason.
std::string reportOnError(std::string_view message, std::string_view location,
                          std::string_view reason = {});
// The variables of a run in a UTF-8 locale.
Environment utf8Locale();

// Whether runs as an unprivileged user are possible here; the reason if not.
std::string unprivilegedRunsImpossible();

// Runs the built program in `directory` with `input` as its standard input
// and its standard output and error captured (all redirected).
RunOutput runProgram(std::string_view input, const ScratchDirectory& directory,
                     const RunOptions& options = {});
RunOutput runProgram(std::string_view input);

// The same with the built tunlin-curve and these arguments: the program and
// arguments of `options` are set from them.
RunOutput runCurve(const ScratchDirectory& directory, std::vector<std::string> arguments,
                   std::string_view input = "", RunOptions options = {});

// Starts the built program in `directory` with the file "keys" there as its
// standard input and its output thrown away, for a run a test ends from
// outside; the process id.
pid_t startWithKeyFile(const ScratchDirectory& directory);

}  // namespace tunlin::e2e
