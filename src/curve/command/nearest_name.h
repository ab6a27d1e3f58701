#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tunlin::curve {

// The name of `names` that `typed` most likely meant: the one the fewest
// edits away (a letter added, dropped, changed, two next to each other
// swapped; case counts as no edit): at most one edit from a name of three
// or four letters, two from a longer one, none from a one-letter option
// ("-m"). The first of equally near ones; nothing for the name itself.
std::optional<std::string_view> nearestName(std::string_view typed,
                                            std::span<const std::string_view> names);

}  // namespace tunlin::curve
