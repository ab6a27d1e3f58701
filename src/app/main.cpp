#include <unistd.h>

#include <new>

#include "app/command_line.h"
#include "app/process_start.h"
#include "app/run_sequence.h"
#include "console/console.h"
#include "console/file_table/posix_host_files.h"
#include "console/terminal/terminal_platform.h"
#include "files/standard_streams.h"

int main(int argc, char** argv) {
  // First of all, so that nothing opened later becomes a standard stream.
  tunlin::fillClosedStandardStreams();
  // --help, --version and usage errors are answered before any terminal mode changes.
  if (const std::optional<int> status = tunlin::answerCommandLine(argc, argv)) return *status;
  try {
    int exitStatus = 0;
    {
      tunlin::TerminalPlatform platform(STDIN_FILENO, STDOUT_FILENO);
      tunlin::PosixHostFiles hostFiles(tunlin::endSignalRecorded);
      tunlin::Console console(platform, hostFiles);
      exitStatus = tunlin::runSequence(console).exitStatus;
    }
    // The console is handed back and the run's handlers are gone: a signal
    // from outside, recorded at any time up to here, ends the process by
    // that signal, so that the parent sees how the run ended; one that comes
    // later meets its default action.
    if (const int signalNumber = tunlin::recordedEndSignal(); signalNumber != 0) {
      tunlin::reraiseWithDefaultAction(signalNumber);
    }
    return exitStatus;
  } catch (const tunlin::RunEnded& end) {
    // Only a run that could not start ends here; what it took over is given
    // back by the unwinding.
    return tunlin::reportFaultBeforeTheConsole(end.faultNumber);
  } catch (const std::bad_alloc&) {
    return tunlin::reportFaultBeforeTheConsole(
        static_cast<std::uint16_t>(tunlin::Fault::outOfMemory));
  }
}
