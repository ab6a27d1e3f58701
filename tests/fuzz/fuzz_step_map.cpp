// Arbitrary bytes as a step map, read whole and in pieces (which must
// agree), and its entries taken through what sweep does with them: the files
// beside the map, each given once. The first byte chooses the size of the
// pieces and the map's name. Only a CurveError may come out (a UsageError
// for a file given twice); a broken promise of a unit aborts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "curve/command/sweep_operands.h"
#include "curve/command/usage_error.h"
#include "curve/input/curve_error.h"
#include "curve/input/step_map.h"
#include "fuzz/text_in_pieces.h"
#include "support/fuzz_require.h"
#include "tuning/curve_file_format.h"

namespace {

using tunlin::testing::require;

using namespace tunlin::curve;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::array<std::string_view, 4> kNames = {"map.csv", "dir/map.csv", "-", "/m/a p.csv"};
  const std::string_view name = kNames[data[0] % 4];
  const std::size_t piece = 1 + data[0] / 4;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<StepMapEntry> entries;
  try {
    entries = readStepMap(text, name);
  } catch (const CurveError&) {
    try {
      readStepMap(fuzzing::textInPieces(text, piece), name);
    } catch (const CurveError&) {
      return 0;
    }
    std::abort();  // whole it fails, in pieces it does not
  }
  const std::vector<StepMapEntry> inPieces = readStepMap(fuzzing::textInPieces(text, piece), name);
  require(inPieces.size() == entries.size());
  int lastLine = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    require(inPieces[i].step == entries[i].step && inPieces[i].file == entries[i].file &&
            inPieces[i].line == entries[i].line);
    require(entries[i].step >= -tunlin::kCurveFileLargestStep &&
            entries[i].step <= tunlin::kCurveFileLargestStep);
    require(!entries[i].file.empty());
    require(entries[i].line > lastLine);
    lastLine = entries[i].line;
  }
  try {
    const std::vector<SweepOperand> sweeps = sweepOperands({}, entries, name);
    require(sweeps.size() == entries.size());
    for (std::size_t i = 0; i < sweeps.size(); ++i) require(sweeps[i].step == entries[i].step);
  } catch (const CurveError&) {
  } catch (const UsageError&) {
  }
  return 0;
}
