#pragma once

#include "console/file_table/file_mode.h"
#include "console/file_table/host_files.h"
#include "faults/fault.h"

namespace tunlin {

// The fault a host error of any file call stands for, in a file of this
// mode; the one table is documented in docs/file-errors.md.
Fault faultForHostError(HostError error, FileMode mode);

// The refusals after which a byte-mode open tries the next, narrower access:
// each refuses writing, and reading alone may still be granted.
bool refusesAccess(HostError error);

}  // namespace tunlin
