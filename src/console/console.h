#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/file_table/file_table.h"
#include "console/key_text.h"
#include "console/platform.h"
#include "console/screen/screen_output.h"
#include "console/screen/text_screen.h"
#include "faults/run_end.h"
#include "numbers/print_items.h"

namespace tunlin {

class HostFiles;

// The place in the program's own logic from which a failing operation was
// called, printed in the fault report as SSSS:OOOO.
struct FaultLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// The fault report's line without its line ends: the message, the module and
// the location.
std::string faultReportLine(std::uint16_t faultNumber, FaultLocation site);

// Owns what the program's stages share of the outside world: the screen
// model, the way of its text to the display, the key poll, the file table
// and the ending of the run. It reaches the world only through the Platform
// and the HostFiles it is given. Each part has one way in: the model's
// state (colours, clearing, the cursor, the key line) through screen(), the
// screen's text through the print and write calls below, the files through
// files().
class Console {
 public:
  Console(Platform& platform, HostFiles& hostFiles);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  TextScreen& screen() { return screen_; }
  const TextScreen& screen() const { return screen_; }
  FileTable& files() { return files_; }

  // Print items on the screen, with their fit rule and separators.
  void printText(std::string_view text, ItemSeparator separator);
  void printInteger16(std::int16_t value, ItemSeparator separator);
  void printInteger32(std::int32_t value, ItemSeparator separator);
  void printSingle(float value, ItemSeparator separator);
  void printDouble(double value, ItemSeparator separator);

  // The console's own text at the print position, as it is, without the fit
  // rule of print items: the line entry's prompt and messages, the reports
  // of the ending.
  void writeText(std::string_view bytes) { display_.putText(bytes); }
  void writeLineEnd();
  // The line editor's line while the editor waits for a key, and once it is
  // entered; the display decides who sees it when.
  void showTypedLine(std::string_view line, std::size_t cursor) {
    display_.showTypedLine(line, cursor);
  }
  void finishTypedLine(std::string_view line) { display_.finishTypedLine(line); }
  // Before a wait, the status line on the bottom row, for a display that
  // cannot keep it in view.
  void repeatStatusLine(std::string_view line) { display_.repeatStatusLine(line); }

  // Key poll: never waits for the keyboard. The end of a redirected input
  // ends the run normally.
  KeyText pollKey();
  // Waits without using the processor until a key comes; the end of a
  // redirected input ends the run normally.
  KeyText waitForKey();
  // The same for the line editor, where the end of a redirected input is
  // fault 62: the entry was not finished.
  KeyText waitForEntryKey();
  // Whether a key is waiting already, without taking it.
  bool keyWaiting() { return platform_.keyWaiting(); }
  void ringBell() { display_.bell(); }

  // The program's logic names the place it calls from before each operation
  // that may fail.
  void setCallSite(FaultLocation site) { callSite_ = site; }
  FaultLocation callSite() const { return callSite_; }

  // The break of a line entry: type-ahead dropped, "*Unterbrochen*" written
  // at the print position, the run ended.
  [[noreturn]] void interruptRun();

  // The ending steps, run once at the program's entry for however the run
  // ended: the fault report, all files closed (written out after a normal
  // end; dropped after any other, so that the files under their names stay
  // as they were), the standard output written out, the key prompt after a
  // fault or a break at the console, the console handed back. Returns how
  // the run ended in the end: a fault of the last closing of the files or of
  // the last write-out (reported at closingSite), or an end signal that came
  // at any time before the hand-back, takes the place of the first end.
  RunEnded finishRun(RunEnded end, FaultLocation closingSite);

 private:
  enum class AtInputEnd { endRun, fault };
  KeyText awaitKey(AtInputEnd atInputEnd);
  void printNumberItem(std::string valueText, ItemSeparator separator);
  void reportFault(const RunEnded& fault);
  void endRunAtGiveUp() const;
  void closeFilesFor(const RunEnded& end);
  void promptForKey();

  Platform& platform_;
  Display& display_;
  TextScreen screen_;
  ScreenOutput screenOutput_;
  FileTable files_;
  FaultLocation callSite_;
};

}  // namespace tunlin
