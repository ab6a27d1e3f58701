#pragma once

#include "console/terminal/renderer.h"
#include "text/character_set.h"

namespace tunlin {

// What kind of terminal a stream is, by TERM.
enum class TerminalType {
  cursorControl,        // any terminal emulator: escape sequences for the cursor and colours
  linuxVirtualConsole,  // TERM=linux: the same, with its own cursor shapes
  dumb,                 // TERM=dumb or no TERM: lines of text only (an editor's shell buffer)
};

// What the environment says about the terminals of the run, read once at
// its start: TERM, NO_COLOR and the locale's character set.
struct TerminalProfile {
  TerminalType type = TerminalType::cursorControl;
  // NO_COLOR set and not empty: no colour codes (no-color.org).
  bool colours = true;
  CharacterSet characterSet = CharacterSet::utf8();

  static TerminalProfile ofEnvironment();

  // How the renderer speaks to a terminal with cursor control of this kind.
  DisplayTraits displayTraits() const;
};

}  // namespace tunlin
