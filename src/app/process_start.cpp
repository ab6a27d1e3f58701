#include "app/process_start.h"

#include <unistd.h>

#include <string>

#include "app/call_sites.h"
#include "console/console.h"
#include "console/terminal/descriptor_writes.h"
#include "faults/run_end.h"

namespace tunlin {

int reportFaultBeforeTheConsole(std::uint16_t faultNumber) {
  writeAll(STDOUT_FILENO, "\r\n" + faultReportLine(faultNumber, call_site::kStart) + "\r\n");
  return exitStatusOf(RunEnded{EndKind::fault, faultNumber, 0});
}

}  // namespace tunlin
