#pragma once

#include <string>
#include <utility>

namespace tunlin::testing {

// What an `Error` thrown by `action` says, or "(no error)" when it throws
// none: a table of refused inputs compares it with the expected message, and
// a failure shows both. Other exceptions pass through.
template <typename Error, typename Action>
std::string errorMessageOf(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const Error& error) {
    return error.what();
  }
  return "(no error)";
}

}  // namespace tunlin::testing
