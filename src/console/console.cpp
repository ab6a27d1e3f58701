#include "console/console.h"

#include <array>
#include <chrono>
#include <cstdio>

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

}  // namespace

Console::Console(Platform& platform, HostFiles& hostFiles)
    : platform_(platform), screenOutput_(screen_, platform), files_(hostFiles) {
  platform_.attach(screen_);
}

OutputChannel& Console::currentChannel() {
  return fileChannel_ != nullptr ? *fileChannel_ : static_cast<OutputChannel&>(screenOutput_);
}

void Console::printText(std::string_view text, ItemSeparator separator) {
  printItem(currentChannel(), text, separator);
  if (separator == ItemSeparator::lineEnd) fileChannel_ = nullptr;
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

void Console::selectFileChannel(std::int16_t fileNumber) {
  fileChannel_ = &files_.outputChannel(fileNumber);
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

void Console::writeToStandardOutput(std::string_view bytes) {
  // At the console the standard output is the screen itself.
  if (screenOutput_.redirected()) {
    platform_.writeStandardOutput(bytes);
  } else {
    screen_.putText(bytes);
  }
}

void Console::writeStandardLineEnd() {
  if (screenOutput_.redirected()) platform_.writeStandardOutput("\r\n");
  screen_.lineEnd();
}

void Console::interruptRun() {
  screen_.setEchoMode(false);
  platform_.discardTypeAhead();
  writeToStandardOutput(kBreakText);
  throw RunEnded{EndKind::interrupted, 0, 0};
}

void Console::reportFault(std::uint16_t faultNumber) {
  std::string line(faultMessage(faultNumber));
  line += " in ";
  line += "Modul ";
  line += kModuleName;
  line += " an Adresse ";
  line += hexWord(callSite_.segment) + ":" + hexWord(callSite_.offset);
  writeStandardLineEnd();
  writeToStandardOutput(line);
  writeStandardLineEnd();
}

void Console::keyPromptAfterFault() {
  writeStandardLineEnd();
  writeToStandardOutput(kKeyPrompt);
  platform_.pause(kPauseBeforeKeyPrompt);
  platform_.discardTypeAhead();
  while (!platform_.takeKey() && !platform_.inputEnded()) platform_.waitForInput();
  writeStandardLineEnd();
}

int Console::finishRun(RunEnded end, FaultLocation closingSite) {
  screen_.setEchoMode(false);
  screen_.hideCursor();
  // A file that fails while it is written out has already left the table, so
  // each pass of this loop meets fewer files and the loop ends.
  for (;;) {
    fileChannel_ = nullptr;
    if (end.kind == EndKind::fault) reportFault(end.faultNumber);
    callSite_ = closingSite;
    try {
      files_.closeAllFiles();
      break;
    } catch (const RunEnded& again) {
      end = again;
    }
  }
  // A signal that came when nothing waited for a key still ends the run by
  // that signal, once the files are written.
  if (end.kind != EndKind::signal) {
    if (const int signalNumber = platform_.endSignalReceived(); signalNumber != 0) {
      end = RunEnded{EndKind::signal, 0, signalNumber};
    }
  }
  const bool atConsole = platform_.inputIsConsole() && platform_.outputIsConsole();
  if (atConsole && (end.kind == EndKind::fault || end.kind == EndKind::interrupted)) {
    try {
      keyPromptAfterFault();
    } catch (const RunEnded& signalled) {
      end = signalled;
    }
  }
  if (screen_.keyLineShown()) screen_.toggleKeyLine();
  platform_.handBack();
  return exitStatusOf(end);
}

}  // namespace tunlin
