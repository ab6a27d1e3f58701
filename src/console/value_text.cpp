#include "console/value_text.h"

#include <cstdio>

namespace tunlin {

// Placeholder forms until the exact digit rules land.
std::string formatInteger16(std::int16_t value) { return formatInteger32(value); }

std::string formatInteger32(std::int32_t value) {
  const std::int64_t wide = value;
  std::string text = wide < 0 ? "-" : " ";
  return text + std::to_string(wide < 0 ? -wide : wide);
}

std::string formatSingle(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "% .7G", static_cast<double>(value));
  return buffer;
}

std::string formatDouble(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "% .16G", value);
  return buffer;
}

}  // namespace tunlin
