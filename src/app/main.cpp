#include <unistd.h>

#include "app/run_sequence.h"
#include "console/console.h"
#include "console/posix_host_files.h"
#include "console/terminal/terminal_platform.h"

int main() {
  tunlin::TerminalPlatform platform(STDIN_FILENO, STDOUT_FILENO);
  tunlin::PosixHostFiles hostFiles;
  tunlin::Console console(platform, hostFiles);
  const tunlin::RunResult result = tunlin::runSequence(console);
  // The console is handed back by now; a signal from outside ends the
  // process by that signal, so that the parent sees how the run ended.
  if (result.end.kind == tunlin::EndKind::signal) {
    tunlin::reraiseWithDefaultAction(result.end.signalNumber);
  }
  return result.exitStatus;
}
