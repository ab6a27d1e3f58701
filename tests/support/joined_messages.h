#pragma once

#include <string>
#include <string_view>

namespace tunlin::testing {

// tunlin-curve's messages with each one it wrapped at 80 columns joined back
// into one line: a line that goes on the one before is indented by two blanks.
inline std::string joinedMessages(std::string_view text) {
  std::string joined;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && text.substr(i + 1).starts_with("  ")) {
      joined += ' ';
      i += 2;
    } else {
      joined += text[i];
    }
  }
  return joined;
}

}  // namespace tunlin::testing
