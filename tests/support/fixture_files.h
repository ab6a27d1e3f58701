#pragma once

#include <string>
#include <string_view>

#include "support/text_helpers.h"

// The fixtures of the source tree, for the test binaries built with
// TUNLIN_SOURCE_DIR. A fixture that cannot be opened fails the test.
namespace tunlin::testing {

// A points file of tests/curve/data.
inline std::string dataFilePath(std::string_view name) {
  return std::string(TUNLIN_SOURCE_DIR "/tests/curve/data/") + std::string(name);
}
inline std::string dataFileText(std::string_view name) {
  return fileText(dataFilePath(name));
}

// A sweep of tests/curve/sweep/data.
inline std::string sweepFilePath(std::string_view name) {
  return std::string(TUNLIN_SOURCE_DIR "/tests/curve/sweep/data/") + std::string(name);
}
inline std::string sweepFileText(std::string_view name) {
  return fileText(sweepFilePath(name));
}

// The help text as the repository ships it.
inline std::string shippedHelpText() {
  return fileText(TUNLIN_SOURCE_DIR "/varcos.txt");
}

}  // namespace tunlin::testing
