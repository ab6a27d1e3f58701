#pragma once

#include <string_view>

namespace tunlin {

// The version as the title line and the curve file's header show it.
inline constexpr std::string_view kVersionText = "Version 1.07g";

}  // namespace tunlin
