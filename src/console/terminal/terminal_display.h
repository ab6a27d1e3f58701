#pragma once

#include "console/screen/display.h"

namespace tunlin {

// A display of the terminal platform, with what the platform itself asks of
// it at waits, at a stop from outside and at the end of the run.
class TerminalDisplay : public Display {
 public:
  // At a wait and at the pause: the screen as it is now, with the bells rung
  // since the last picture; the screen text held back goes out.
  virtual void show() = 0;
  // The signals of a wait have been acted on: the terminal has a new size,
  // or it was taken again after a stop. Whether the screen must be shown
  // again.
  virtual bool showAgainAfter(bool resized, bool retaken) = 0;
  // Before the process stops: what is held goes out, the terminal is given
  // back for the shell.
  virtual void suspend() = 0;
  // Going on after a stop, or after one from outside: the terminal is taken
  // again, and whatever the shell showed meanwhile is drawn over.
  virtual void resume() = 0;
  // The end of the run: the last picture, the terminal given back as it was.
  virtual void handBack() = 0;
};

}  // namespace tunlin
