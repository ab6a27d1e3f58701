#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace tunlin::testing {

// The wait status of `child` once it has ended, or nothing while it still
// runs after `limit` (0 asks without waiting).
std::optional<int> waitForChild(pid_t child, std::chrono::milliseconds limit);

// Ends a child that outlived its time by SIGKILL; its wait status.
int killChild(pid_t child);

}  // namespace tunlin::testing
