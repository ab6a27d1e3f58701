#include "console/terminal/terminal_profile.h"

#include <cstdlib>
#include <string_view>

namespace tunlin {

TerminalProfile TerminalProfile::ofEnvironment() {
  TerminalProfile profile;
  const char* type = std::getenv("TERM");
  const std::string_view name = type != nullptr ? type : "";
  if (name.empty() || name == "dumb") {
    profile.type = TerminalType::dumb;
  } else if (name == "linux") {
    profile.type = TerminalType::linuxVirtualConsole;
  }
  const char* noColour = std::getenv("NO_COLOR");
  profile.colours = noColour == nullptr || noColour[0] == '\0';
  profile.characterSet = CharacterSet::ofLocale();
  return profile;
}

DisplayTraits TerminalProfile::displayTraits() const {
  return DisplayTraits{type == TerminalType::linuxVirtualConsole
                           ? CursorControl::linuxVirtualConsole
                           : CursorControl::decscusr,
                       colours, characterSet};
}

}  // namespace tunlin
