#include "console/terminal/stream_display.h"

#include <cerrno>

#include "console/file_table/host_error_faults.h"
#include "faults/run_end.h"

namespace tunlin {

void StreamDisplay::hold(std::string_view bytes) {
  if (failed_) return;
  held_.bytes() += bytes;
  if (held_.full()) writeOut();
}

int StreamDisplay::writeHeld() {
  if (failed_) {
    held_.drop();
    return 0;
  }
  const int error = held_.writeOut();
  // A reader that left loses the rest without a report, and the run goes on.
  if (error == 0 || error == EPIPE) return 0;
  failed_ = true;
  return error;
}

void StreamDisplay::writeOut() {
  if (const int error = writeHeld(); error != 0) {
    raiseFault(faultForHostError(error, FileMode::output), FaultCause{"standard output", error});
  }
}

void StreamDisplay::reportOnStandardError(std::string_view report, std::string_view reason) {
  if (errorStreamIsOutput_ && !failed_) return;
  errorStream_.writeGlyphs(report);
  errorStream_.writeBytes(reason);
}

}  // namespace tunlin
