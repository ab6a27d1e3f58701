#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/character_set.h"

namespace tunlin {

// A terminal without cursor control (TERM=dumb: an editor's shell buffer, a
// serial console): it shows the screen text as a redirected standard output
// takes it, each glyph in the terminal's character set, and the line
// editor's line as it is typed. It is sent only printable text, CR, LF, BS
// and BEL. Pure: text in, the terminal's bytes out.
class LineDisplay {
 public:
  explicit LineDisplay(CharacterSet characterSet) : characterSet_(std::move(characterSet)) {}

  // Screen text as it goes to a redirected standard output (code page 437
  // bytes, line ends as CR LF). Text that repeats the typed line shown
  // before is not sent again.
  void appendText(std::string_view text, std::string& out);

  // The line editor's line as it stands at a wait, with its cursor: a
  // character added at the end goes out alone; after any other edit the
  // line is shown again as the editor holds it, from its first change on,
  // what is left of a longer line blanked, the cursor put back with
  // backspaces (or a carriage return and the row written anew, when that is
  // shorter).
  void appendTypedLine(std::string_view line, std::size_t cursor, std::string& out);

  // The status line (code page 437) at a wait for a key: the model keeps it
  // on its bottom row, this terminal shows it again as a line of its own,
  // unless it is the last line shown already. Text after it starts on a new
  // line.
  void appendStatusLine(std::string_view line, std::string& out);

 private:
  void appendGlyphs(std::string_view glyphs, std::string& out) const;
  void endRow();
  void moveInTypedLine(std::size_t to, std::string& out);
  void endTypedLine(std::string& out);

  CharacterSet characterSet_;
  // The glyphs on the terminal's row before the typed line, from column 1
  // (the prompt).
  std::string row_;
  // The glyphs of the row before it, once a line end has closed that row.
  std::string previousRow_;
  // The row holds the status line, which nothing follows on its row.
  bool statusLineOpen_ = false;
  // The typed line the terminal shows, while the editor has one.
  bool typing_ = false;
  std::string typed_;
  std::size_t typedCursor_ = 0;  // where the terminal's cursor stands in it
  std::size_t repeated_ = 0;     // how much of it the screen text has repeated since
};

}  // namespace tunlin
