#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/text_screen.h"

namespace tunlin {

// How a terminal is told the cursor's shape.
enum class CursorControl {
  decscusr,             // CSI n q: most terminal emulators
  linuxVirtualConsole,  // CSI ? n c: the Linux virtual console (TERM=linux), which takes CSI n q
                        // for its LEDs
};

// Turns the screen model into the bytes a terminal needs to show it. It
// keeps a copy of what the terminal shows now, so each frame sends only the
// cells that changed. Pure: the model in, bytes out; the caller writes them.
// The model takes the top-left 80 by 25 cells of the terminal, which must be
// at least that large.
class Renderer {
 public:
  explicit Renderer(CursorControl cursorControl = CursorControl::decscusr);

  // Appends one frame that brings the terminal to the model's picture, or
  // nothing when it shows it already.
  void drawFrame(const TextScreen& screen, std::string& out);

  // Whether the next scroll of the model would lose a row 1 the terminal has
  // not shown: the frame must be drawn before the scroll, so that every row
  // that flows by is seen.
  bool scrollWouldLoseUndrawnRow(const TextScreen& screen) const;

  // The terminal's content is no longer known (it was resized, or the run was
  // stopped and went on): the next frame clears it and draws every cell.
  void forget();

  // In place of the model on a terminal smaller than 80 by 25: the size it
  // has and the size it needs, in what fits. The model is drawn anew once the
  // terminal is large enough.
  void drawTooSmall(int columns, int rows, std::string& out);

  // Where the shell's prompt goes when the terminal is handed back (at the
  // end of the run or a stop), sent after the terminal's reset: the start of
  // a fresh row below the output of the last frame. terminalRows is the
  // terminal's height (0 when unknown); output that reaches its last row
  // pushes the screen up one row.
  void appendFarewell(int terminalRows, std::string& out);

 private:
  static constexpr int kCells = TextScreen::kRows * TextScreen::kColumns;
  static int index(int row, int column) { return (row - 1) * TextScreen::kColumns + (column - 1); }

  void clearAll(std::string& out);
  void scrollWindow(const TextScreen& screen, std::string& out);
  void drawCells(const TextScreen& screen, std::string& out);
  void drawCell(const ScreenCell& cell, std::string& out);
  bool eraseBlankTail(const TextScreen& screen, int row, int column, std::string& out);
  void moveTo(const TextScreen& screen, int row, int column, std::string& out);
  void setAttribute(std::uint8_t attribute, std::string& out);
  void placeCursor(const TextScreen& screen, std::string& out);

  CursorControl cursorControl_;
  // What the terminal shows in the model's 80 by 25 cells.
  std::array<ScreenCell, kCells> shown_{};
  bool contentKnown_ = false;
  std::uint64_t shownScrolls_ = 0;
  // The terminal's state as the last frame left it; 0 and unknown values
  // make the next frame set it from scratch.
  int attribute_ = -1;  // the SGR in force, as a model attribute
  int cursorRow_ = 0;   // where the terminal's cursor is; 0 when not known
  int cursorColumn_ = 0;
  bool cursorVisible_ = true;                      // a frame hides it before drawing
  CursorShape cursorShape_ = CursorShape::hidden;  // the shape last sent
  bool regionSet_ = false;
  // The print position at the last frame.
  int printRow_ = 1;
  int printColumn_ = 1;
};

}  // namespace tunlin
