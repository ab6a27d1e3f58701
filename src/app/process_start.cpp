#include "app/process_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "app/call_sites.h"
#include "console/console.h"
#include "console/terminal/descriptor_writes.h"
#include "faults/run_end.h"

namespace tunlin {

void fillClosedStandardStreams() {
  constexpr std::array<int, 3> kAccess{O_RDONLY, O_RDONLY, O_WRONLY};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, as those below it are open.
    const int opened = ::open("/dev/null", kAccess[static_cast<std::size_t>(fd)]);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

int reportFaultBeforeTheConsole(std::uint16_t faultNumber) {
  writeAll(STDOUT_FILENO, "\r\n" + faultReportLine(faultNumber, call_site::kStart) + "\r\n");
  return exitStatusOf(RunEnded{EndKind::fault, faultNumber, 0});
}

}  // namespace tunlin
