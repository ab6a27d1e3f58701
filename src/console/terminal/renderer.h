#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/screen/text_screen.h"
#include "console/terminal/screen_view.h"
#include "text/character_set.h"

namespace tunlin {

// How a terminal is told the cursor's shape.
enum class CursorControl {
  decscusr,             // CSI n q: most terminal emulators
  linuxVirtualConsole,  // CSI ? n c: the Linux virtual console (TERM=linux), which takes CSI n q
                        // for its LEDs
};

// What a terminal with cursor control understands, decided once at the start.
struct DisplayTraits {
  CursorControl cursorControl = CursorControl::decscusr;
  // False (NO_COLOR): no colour codes; the cells show in the terminal's own
  // colours.
  bool colours = true;
  CharacterSet characterSet = CharacterSet::utf8();
};

// What undoes every mode a frame may set (for a restore that cannot know
// which were set: a fatal signal's).
std::string resetOfEveryMode(CursorControl cursorControl);

// Turns the screen model into the bytes a terminal needs to show it. It
// keeps a copy of what the terminal shows now, so each frame sends only the
// cells that changed. Pure: the model in, bytes out; the caller writes them.
// The model takes the top-left 80 by 25 cells of a terminal that large; a
// terminal of 24 rows shows the rows ScreenView chooses at each frame. The
// terminal's line feed must not add a carriage return (ONLCR off).
class Renderer {
 public:
  explicit Renderer(DisplayTraits traits = {});

  // The terminal's height; 0 when it does not tell (taken as 25). A change
  // between 24 rows and more makes the next frame draw everything.
  void setTerminalRows(int rows);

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
  // Nothing about the terminal is known any more, its modes neither (a frame
  // may have been cut short): the hand-back resets every mode.
  void forgetModes();

  // In place of the model on a terminal smaller than 80 by 24: the size it
  // has and the size it needs, in what fits. The model is drawn anew once the
  // terminal is large enough.
  void drawTooSmall(int columns, int rows, std::string& out);

  // Hands the terminal back (at the end of the run or a stop): resets the
  // modes the run changed, then puts the cursor where the shell's prompt is to
  // start, the start of a fresh row below the output of the last frame
  // (output that reaches the last row pushes the screen up one row).
  void appendHandBack(std::string& out);

 private:
  static constexpr int kRows = TextScreen::kRows;
  static constexpr int kColumns = TextScreen::kColumns;
  using Row = std::array<ScreenCell, kColumns>;

  // The cell a terminal row is to show, in the colours it is shown in.
  ScreenCell modelCell(const TextScreen& screen, int terminalRow, int column) const;
  ScreenCell shownAs(ScreenCell cell) const;
  bool sameAsShown(const ScreenCell& cell, int terminalRow, int column) const;
  bool lineFeedMovesDown() const;
  bool rowLooksBlank(int terminalRow) const;

  void clearAll(std::string& out);
  // The terminal's own scroll for the model's scrolls and a change of view:
  // none, up (the rows that come in flowed in at the bottom), or down one.
  enum class Shift { none, up, down };
  Shift shiftWindow(const TextScreen& screen, const ScreenView& before, std::string& out);
  void noteDrawnOn(int row);
  void noteCursorSent(int row, int column);
  void setScrollRegion(int rows, std::string& out);
  void setBackgroundForBlanks(const TextScreen& screen, std::string& out);
  void drawRow(const TextScreen& screen, int terminalRow, std::string& out);
  void drawCell(const ScreenCell& cell, std::string& out);
  bool eraseBlankTail(const TextScreen& screen, int row, int column, std::string& out);
  void moveTo(const TextScreen& screen, int row, int column, std::string& out);
  int resendCost(const TextScreen& screen, int row, int from, int to) const;
  void moveRight(const TextScreen& screen, int row, int to, std::string& out);
  void setAttribute(std::uint8_t attribute, std::string& out);
  void placeCursor(const TextScreen& screen, std::string& out);
  void hideCursor(std::string& out);

  // What the frame being drawn does, noted as its body is drawn; whether it
  // needs the brackets is decided from it once, when the body is complete.
  struct FrameCourse {
    bool clears = false;            // the content was not known: all is drawn anew
    Shift shift = Shift::none;      // the terminal's own scroll
    int startRow = 0;               // the cursor's row as the frame began; 0 when not known
    bool drawsOffStartRow = false;  // a cell drawn or erased on another row
    bool sendsCursorBack = false;   // the cursor sent to a place not onward from it
    bool setsRegion = false;        // a scroll region set, which homes the cursor
  };
  static bool needsBrackets(const FrameCourse& course, bool bodyEmpty, bool cursorShown,
                            bool cursorWanted);

  DisplayTraits traits_;
  int terminalRows_ = 0;
  // What the terminal shows on its rows (up to 25), as the model's cells.
  std::array<Row, kRows> shown_{};
  // The row that last left the terminal's top for its scrollback.
  Row scrolledOff_{};
  bool scrolledOffKnown_ = false;
  bool contentKnown_ = false;
  ScreenView view_;  // the rows the terminal shows, as of the frame being drawn
  // The model row each terminal row is drawn from (index 0 unused); a row
  // that flows in at the bottom takes the one it ends up on.
  std::array<int, kRows + 1> sourceRows_{};
  std::uint64_t shownScrolls_ = 0;
  // The terminal's state as the last frame left it; 0 and unknown values
  // make the next frame set it from scratch.
  int attribute_ = -1;    // the SGR in force, as a model attribute
  int cursorRow_ = 0;     // where the terminal's cursor is; 0 when not known
  int cursorColumn_ = 0;  // kColumns + 1: a glyph went into the last column, the wrap is pending
  bool cursorVisible_ = true;                      // a frame hides it before drawing
  CursorShape cursorShape_ = CursorShape::hidden;  // the shape last sent
  int regionRows_ = 0;  // the scroll region 1 to n; 0 the whole screen, -1 unknown
  unsigned changedModes_ = 0;
  bool noticeShown_ = false;
  FrameCourse course_;  // of the frame being drawn
  // The print position at the last frame.
  int printRow_ = 1;
  int printColumn_ = 1;
};

}  // namespace tunlin
