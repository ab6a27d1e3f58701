// Arbitrary bytes as keys into line entries of all three widths, from any
// start cell, at the console and redirected. The first three bytes choose the
// set-up; after them a byte 0 marks an extended key whose code is the next
// byte, every other byte is a one-byte key.
#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "console/entry/number_entry.h"
#include "support/fake_host_files.h"
#include "support/fake_platform.h"
#include "support/fuzz_require.h"

namespace {

using tunlin::testing::require;

using tunlin::TextScreen;

constexpr std::size_t kSetUpBytes = 3;

struct SetUp {
  bool inputIsConsole = true;
  bool outputIsConsole = true;
  bool oneKeyAtATime = false;
  bool keyLineShown = false;
  bool lineEndAfter = false;
  bool questionMark = true;
  int row = 1;
  int column = 1;
};

SetUp setUpOf(const std::uint8_t* data) {
  SetUp setUp;
  setUp.inputIsConsole = (data[0] & 0x01) == 0;
  setUp.outputIsConsole = (data[0] & 0x02) == 0;
  setUp.oneKeyAtATime = (data[0] & 0x04) != 0;
  setUp.keyLineShown = (data[0] & 0x08) != 0;
  setUp.lineEndAfter = (data[0] & 0x10) != 0;
  setUp.questionMark = (data[0] & 0x20) == 0;
  setUp.row = 1 + data[1] % TextScreen::kRows;
  setUp.column = 1 + data[2] % TextScreen::kPastLastColumn;
  return setUp;
}

// Queues the keys; returns how many.
std::size_t typeKeys(tunlin::testing::FakePlatform& platform, const std::uint8_t* data,
                     std::size_t size) {
  std::size_t keys = 0;
  for (std::size_t i = 0; i < size; ++i, ++keys) {
    if (data[i] == 0 && i + 1 < size) {
      platform.press(tunlin::KeyText::extended(data[++i]));
    } else {
      platform.press(tunlin::KeyText::character(data[i]));
    }
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSetUpBytes) return 0;
  const SetUp setUp = setUpOf(data);
  tunlin::testing::FakePlatform platform(setUp.inputIsConsole, setUp.outputIsConsole);
  tunlin::testing::FakeHostFiles files;
  tunlin::Console console(platform, files);
  TextScreen& screen = console.screen();
  if (setUp.keyLineShown) screen.toggleKeyLine();
  screen.setPosition(setUp.row, setUp.column);

  if (setUp.oneKeyAtATime) platform.typeOneAtATime();
  const std::size_t keys = typeKeys(platform, data + kSetUpBytes, size - kSetUpBytes);
  // While the editor waits, the cursor is shown on a cell of the screen.
  platform.onWait = [](const TextScreen& shown) {
    require(shown.cursorShape() != tunlin::CursorShape::hidden);
    require(shown.echoMode());
    require(shown.row() >= 1 && shown.row() <= TextScreen::kRows);
    require(shown.column() >= 1 && shown.column() <= TextScreen::kColumns);
  };

  std::int16_t value16 = 0;
  std::int32_t value32 = 0;
  double valueDouble = 0.0;
  const tunlin::EntryRequest request{
      "", setUp.questionMark, setUp.lineEndAfter, {&value16, &value32, &valueDouble}};
  std::size_t entries = 0;
  try {
    // Every accepted line takes an Enter, so the keys run out.
    for (;;) {
      tunlin::enterNumbers(console, request);
      ++entries;
    }
  } catch (const tunlin::RunEnded& end) {
    require(end.kind == tunlin::EndKind::interrupted ||
            (end.kind == tunlin::EndKind::fault && end.faultNumber == 62));
  }
  require(entries <= keys);
  // One wait per key at most, and one more where the keys ran out: never a spin.
  require(static_cast<std::size_t>(platform.waits) <= keys + 1);
  require(screen.cursorShape() == tunlin::CursorShape::hidden);
  require(!screen.echoMode());
  require(screen.row() >= 1 && screen.row() <= TextScreen::kRows);
  require(screen.column() >= 1 && screen.column() <= TextScreen::kPastLastColumn);
  return 0;
}
