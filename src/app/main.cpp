#include <unistd.h>

#include "app/run_sequence.h"
#include "console/console.h"
#include "console/posix_host_files.h"
#include "console/standard_streams.h"

int main() {
  tunlin::StandardStreams streams(STDIN_FILENO, STDOUT_FILENO);
  tunlin::PosixHostFiles hostFiles;
  tunlin::Console console(streams, hostFiles);
  const tunlin::RunResult result = tunlin::runSequence(console);
  return result.exitStatus;
}
