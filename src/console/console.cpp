#include "console/console.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "console/screen/control_bytes.h"
#include "numbers/value_text.h"

namespace tunlin {
namespace {

constexpr std::string_view kModuleName = "TUNLIN  ";
constexpr std::string_view kBreakText = "*Unterbrochen*";
constexpr std::string_view kKeyPrompt =
    "Beliebige Taste zum Fortsetzen dr\x81"
    "cken";
// Long enough to let a key released with the fault settle, short enough to
// go unnoticed.
constexpr std::chrono::milliseconds kPauseBeforeKeyPrompt{30};

std::string hexWord(std::uint16_t value) {
  std::array<char, 5> digits{};
  std::snprintf(digits.data(), digits.size(), "%04X", static_cast<unsigned>(value));
  return std::string(digits.data(), 4);
}

// The file and the system's words for a fault of a file operation, in the
// form of other programs' messages; nothing for other faults.
std::string reasonLine(const FaultCause& cause) {
  if (cause.hostError == 0) return {};
  return "tunlin: " + cause.fileName + ": " + std::strerror(cause.hostError) + "\n";
}

}  // namespace

std::string faultReportLine(std::uint16_t faultNumber, FaultLocation site) {
  std::string line(faultMessage(faultNumber));
  line += " in ";
  line += "Modul ";
  line += kModuleName;
  line += " an Adresse ";
  line += hexWord(site.segment) + ":" + hexWord(site.offset);
  return line;
}

Console::Console(Platform& platform, HostFiles& hostFiles)
    : platform_(platform),
      display_(platform.display()),
      screenOutput_(display_),
      files_(hostFiles, [this] { endRunAtGiveUp(); }) {
  display_.attach(screen_);
}

// A file call that gave up did so for the signal that asks the run to end.
void Console::endRunAtGiveUp() const {
  if (const int signalNumber = platform_.endSignalReceived(); signalNumber != 0) {
    endRunBySignal(signalNumber);
  }
}

void Console::printText(std::string_view text, ItemSeparator separator) {
  printItem(screenOutput_, text, separator);
}

void Console::printNumberItem(std::string valueText, ItemSeparator separator) {
  printText(numberItemText(std::move(valueText)), separator);
}

void Console::printInteger16(std::int16_t value, ItemSeparator separator) {
  printNumberItem(formatInteger16(value), separator);
}

void Console::printInteger32(std::int32_t value, ItemSeparator separator) {
  printNumberItem(formatInteger32(value), separator);
}

void Console::printSingle(float value, ItemSeparator separator) {
  printNumberItem(formatSingle(value), separator);
}

void Console::printDouble(double value, ItemSeparator separator) {
  printNumberItem(formatDouble(value), separator);
}

KeyText Console::pollKey() {
  if (std::optional<KeyText> key = platform_.takeKey()) return *key;
  if (platform_.inputEnded()) endRun();
  return {};
}

KeyText Console::awaitKey(AtInputEnd atInputEnd) {
  for (;;) {
    if (std::optional<KeyText> key = platform_.takeKey()) return *key;
    if (platform_.inputEnded()) {
      if (atInputEnd == AtInputEnd::fault) raiseFault(Fault::inputPastEnd);
      endRun();
    }
    platform_.waitForInput();
  }
}

KeyText Console::waitForKey() {
  return awaitKey(AtInputEnd::endRun);
}

KeyText Console::waitForEntryKey() {
  return awaitKey(AtInputEnd::fault);
}

void Console::writeLineEnd() {
  display_.putChar(control_byte::kCarriageReturn);
}

void Console::interruptRun() {
  screen_.setEchoMode(false);
  platform_.discardTypeAhead();
  writeText(kBreakText);
  throw RunEnded{EndKind::interrupted, 0, 0};
}

void Console::reportFault(const RunEnded& fault) {
  const std::string line = faultReportLine(fault.faultNumber, callSite_);
  if (!display_.failed()) {
    writeLineEnd();
    writeText(line);
    writeLineEnd();
  }
  display_.reportOnStandardError("\r\n" + line + "\r\n", reasonLine(fault.cause));
}

void Console::promptForKey() {
  writeLineEnd();
  writeText(kKeyPrompt);
  platform_.pause(kPauseBeforeKeyPrompt);
  platform_.discardTypeAhead();
  while (!platform_.takeKey() && !platform_.inputEnded()) platform_.waitForInput();
  writeLineEnd();
}

void Console::closeFilesFor(const RunEnded& end) {
  if (end.kind == EndKind::normal) {
    files_.closeAllFiles();
  } else {
    files_.discardAllFiles();
  }
}

RunEnded Console::finishRun(RunEnded end, FaultLocation closingSite) {
  screen_.setEchoMode(false);
  screen_.hideCursor();
  // A signal that came when nothing waited for a key still ends the run by
  // that signal: before the files are closed, they are dropped for it.
  const auto endBySignalReceived = [this, &end] {
    if (end.kind == EndKind::signal) return;
    if (const int signalNumber = platform_.endSignalReceived(); signalNumber != 0) {
      end = RunEnded{EndKind::signal, 0, signalNumber};
    }
  };
  // A file or the standard output that fails while the run ends leaves the
  // run's care (the file has left the table, the output takes no more), so
  // each pass of this loop meets less that can fail and the loop ends.
  for (;;) {
    try {
      if (end.kind == EndKind::fault) reportFault(end);
      callSite_ = closingSite;
      endBySignalReceived();
      closeFilesFor(end);
      display_.writeOut();
      break;
    } catch (const RunEnded& again) {
      // A signal end stays one: what fails after it is part of giving up.
      if (end.kind != EndKind::signal) end = again;
    }
  }
  if (platform_.keyPromptAfterFault() &&
      (end.kind == EndKind::fault || end.kind == EndKind::interrupted)) {
    try {
      promptForKey();
    } catch (const RunEnded& signalled) {
      end = signalled;
    }
  }
  if (screen_.keyLineShown()) screen_.toggleKeyLine();
  platform_.handBack();
  // Also one that came during the last write-out, which it cut short, or
  // later: every end by a signal is one.
  endBySignalReceived();
  return end;
}

}  // namespace tunlin
