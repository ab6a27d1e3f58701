#include "console/entry/edit_loop.h"

#include "console/console.h"
#include "console/entry/edit_buffer.h"
#include "console/entry/edit_keys.h"
#include "console/entry/entry_echo.h"

namespace tunlin {
namespace {

// Control bytes of the typed text show as their symbols while it lasts.
class EchoModeOn {
 public:
  explicit EchoModeOn(TextScreen& screen) : screen_(screen) { screen_.setEchoMode(true); }
  ~EchoModeOn() { screen_.setEchoMode(false); }
  EchoModeOn(const EchoModeOn&) = delete;
  EchoModeOn& operator=(const EchoModeOn&) = delete;

 private:
  TextScreen& screen_;
};

// The cursor is seen only while the editor waits for a key.
class CursorShown {
 public:
  CursorShown(TextScreen& screen, CursorShape shape) : screen_(screen) {
    screen_.showCursor(shape);
  }
  ~CursorShown() { screen_.hideCursor(); }
  CursorShown(const CursorShown&) = delete;
  CursorShown& operator=(const CursorShown&) = delete;

 private:
  TextScreen& screen_;
};

void bellUnless(Console& console, bool fitted) {
  if (!fitted) console.ringBell();
}

KeyText waitForKey(Console& console, bool insertMode) {
  const CursorShown cursor(console.screen(),
                           insertMode ? CursorShape::lowerHalf : CursorShape::underline);
  return console.waitForEntryKey();
}

// Carries out every key but typing and Enter and the break.
void applyEdit(Console& console, EditBuffer& editor, EditAction action) {
  switch (action) {
    case EditAction::deleteBefore:
      editor.deleteBefore();
      break;
    case EditAction::deleteUnder:
      editor.deleteUnder();
      break;
    case EditAction::toggleInsert:
      editor.toggleInsertMode();
      break;
    case EditAction::tab:
      bellUnless(console, editor.putTab());
      break;
    case EditAction::eraseLine:
      editor.eraseLine();
      break;
    case EditAction::moveHome:
      editor.moveHome();
      break;
    case EditAction::moveEnd:
      editor.moveEnd();
      break;
    case EditAction::moveLeft:
      editor.moveLeft();
      break;
    case EditAction::moveRight:
      bellUnless(console, editor.moveRight());
      break;
    case EditAction::moveWordLeft:
      editor.moveWordLeft();
      break;
    case EditAction::moveWordRight:
      editor.moveWordRight();
      break;
    case EditAction::eraseToEnd:
      editor.eraseToEnd();
      break;
    case EditAction::toggleKeyLine:
      console.screen().toggleKeyLine();
      break;
    case EditAction::bell:
      console.ringBell();
      break;
    case EditAction::nothing:
    case EditAction::addCharacter:
    case EditAction::enter:
    case EditAction::breakRun:
      break;
  }
}

}  // namespace

std::string editLine(Console& console) {
  TextScreen& screen = console.screen();
  const EchoModeOn echoMode(screen);
  EditBuffer editor;
  EntryEcho echo(screen);
  for (;;) {
    if (editor.hasTypeAhead() && !console.keyWaiting()) {
      bellUnless(console, editor.putTypeAhead());
    }
    echo.show(editor.text(), editor.cursor());
    console.showTypedLine(editor.text(), editor.cursor());
    const KeyText key = waitForKey(console, editor.insertMode());
    const KeyBinding binding = bindingOf(key);
    if (binding.action == EditAction::addCharacter) {
      bellUnless(console, editor.typeCharacter(static_cast<char>(key.code())));
      continue;
    }
    // Every other key acts on the line with the characters typed before it.
    if (editor.hasTypeAhead()) {
      bellUnless(console, editor.putTypeAhead());
      echo.show(editor.text(), editor.cursor());
    }
    if (binding.leavesInsertMode) editor.leaveInsertMode();
    if (binding.action == EditAction::enter || binding.action == EditAction::breakRun) {
      screen.setEchoMode(false);
      console.finishTypedLine(editor.text());
      if (binding.action == EditAction::breakRun) console.interruptRun();
      return editor.text();
    }
    applyEdit(console, editor, binding.action);
  }
}

}  // namespace tunlin
