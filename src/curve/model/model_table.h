#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "curve/model/model_kind.h"

namespace tunlin::curve {

// What --model names: one model, or auto, the default procedure.
struct ModelRequest {
  bool automatic = true;
  ModelKind kind = ModelKind::spline;  // when not automatic
};

// One entry of the table of models: its name, the request it makes, one line
// that describes it, and whether compare shows its figures.
struct ModelEntry {
  std::string_view name;
  ModelRequest request;
  std::string_view description;
  bool compared = true;
};

// The one table of the models that the command line, the help, the manual
// (the build reads these lines, one an entry, for its list of models) and the
// reports take their names and descriptions from; auto, the default, first.
// clang-format off
inline constexpr ModelEntry kModelTable[] = {
    {"auto", {true, ModelKind::spline}, "the spline model, below 6 points the interpolating cubic in 1/f^2", true},
    {"linear", {false, ModelKind::linear}, "straight lines in f between the points, as loop controllers join them", true},
    {"linear-1/f2", {false, ModelKind::linearInverseSquare}, "straight lines in 1/f^2 between the points", true},
    {"pchip", {false, ModelKind::pchip}, "a monotone cubic in 1/f^2 through the points", true},
    {"spline", {false, ModelKind::spline}, "a smoothing spline of 1/f^2, its smoothing chosen by leave-one-out in steps", true},
    {"lc", {false, ModelKind::lc}, "the two-point LC model through the lowest and highest step", true},
};
// clang-format on

// The entry of a name; none for a name the table does not hold.
std::optional<ModelEntry> modelEntryNamed(std::string_view name);
// The entry of a model, and of auto.
const ModelEntry& modelEntryOf(ModelKind kind);
const ModelEntry& automaticEntry();
// The names as a list for a message: "auto, linear, ... or lc".
std::string modelNamesText();

}  // namespace tunlin::curve
