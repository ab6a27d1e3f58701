#pragma once

#include <string_view>

namespace tunlin {

// The version number; the build reads it from here for the packages.
inline constexpr std::string_view kVersionNumber = "1.07g";

// The version as the title line and the curve file's header show it.
inline constexpr std::string_view kVersionText = "Version 1.07g";
static_assert(kVersionText.ends_with(kVersionNumber));

}  // namespace tunlin
