#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tunlin::curve {

// What a step line may show.
enum class StepField { step, khz, error };

// The figures of one step line: the step, the frequency it is for, and its
// uncertainty in steps where one is asked for; "?" where it is asked for but
// unknown (too few points for a leave-one-out).
struct StepFigures {
  std::int64_t step = 0;
  double kHz = 0.0;
  std::optional<double> errorSteps;
  bool errorUnknown = false;
};

// The line a step is printed as, for a controller that reads it: --format's
// TEXT with {step}, {khz} and {error} replaced, {{ and }} for braces; every
// other byte is itself (no backslash escapes). Without --format, the step
// alone.
class StepFormat {
 public:
  StepFormat();

  // A UsageError for any other {...}, and for a brace without its pair,
  // naming `option`, which gave the text.
  static StepFormat parse(std::string_view text, std::string_view option = "--format");

  bool shows(StepField field) const;

  // The line with its LF. A field without its figure is left empty.
  std::string line(const StepFigures& figures) const;

 private:
  // Text, then a field, the last piece's field may be none.
  struct Piece {
    std::string text;
    std::optional<StepField> field;
  };
  std::vector<Piece> pieces_;
};

}  // namespace tunlin::curve
