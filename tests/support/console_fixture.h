#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "console/console.h"
#include "support/fake_host_files.h"
#include "support/fake_platform.h"

namespace tunlin::testing {

// A console on a scripted keyboard, a captured standard output and files in
// memory.
struct ConsoleFixture {
  explicit ConsoleFixture(bool inputIsConsole = true, bool outputIsConsole = true)
      : platform(inputIsConsole, outputIsConsole), console(platform, files) {}

  // The screen rows 1 to 25 without trailing blanks, one per line.
  std::string screenText() const;

  FakePlatform platform;
  FakeHostFiles files;
  Console console;
};

// Runs `action` and returns how the run ended; a kind of normal with fault 0
// and an `ended` of false when it did not end.
struct Outcome {
  bool ended = false;
  RunEnded end;
};

template <typename Action>
Outcome runUntilEnd(Action&& action) {
  try {
    action();
  } catch (const RunEnded& end) {
    return Outcome{true, end};
  }
  return Outcome{};
}

// The fault an action raises, 0 when it raises none.
template <typename Action>
std::uint16_t faultOf(Action&& action) {
  const Outcome outcome = runUntilEnd(std::forward<Action>(action));
  return outcome.ended && outcome.end.kind == EndKind::fault ? outcome.end.faultNumber : 0;
}

}  // namespace tunlin::testing
