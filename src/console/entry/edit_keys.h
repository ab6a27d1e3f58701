#pragma once

#include "console/key_text.h"

namespace tunlin {

// What a key does in the line editor.
enum class EditAction {
  addCharacter,  // the key's byte is typed
  enter,         // the line is complete
  deleteBefore,  // Backspace
  deleteUnder,   // Del
  toggleInsert,  // Ins
  tab,           // blanks up to the next multiple of 8
  eraseLine,     // Escape
  moveHome,
  moveEnd,
  moveLeft,
  moveRight,  // a blank at the end of the text
  moveWordLeft,
  moveWordRight,
  eraseToEnd,     // Ctrl+End
  breakRun,       // Ctrl-C
  toggleKeyLine,  // Ctrl-T
  bell,
  nothing,
};

struct KeyBinding {
  EditAction action = EditAction::nothing;
  // The action runs in overwrite mode.
  bool leavesInsertMode = false;
};

// The line editor's key table.
KeyBinding bindingOf(const KeyText& key);

}  // namespace tunlin
