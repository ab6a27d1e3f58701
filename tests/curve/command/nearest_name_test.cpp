#include "curve/command/nearest_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace tunlin::curve {
namespace {

TEST(NearestName, TakesTheNameOneOrTwoSlipsAway) {
  const std::vector<std::string_view> names = {"fit",    "compare", "step",    "freq", "plot",
                                               "follow", "sweep",   "--model", "-m",   "--all"};
  struct Case {
    std::string_view typed;
    std::optional<std::string_view> nearest;
  };
  const Case cases[] = {
      {"fti", "fit"},   // two letters swapped: one slip
      {"fitt", "fit"},  // one added
      {"FIT", "fit"},   // case is no slip
      {"stpe", "step"},
      {"frq", "freq"},  // one dropped
      {"sweeep", "sweep"},
      {"swep", "step"},  // as near to sweep: the first of them
      {"compaer", "compare"},
      {"folow", "follow"},
      {"--modle", "--model"},
      {"--mdel", "--model"},
      {"--al", "--all"},
      {"stop", "step"},  // nearer than plot (two)
      {"fig", "fit"},
      {"fx", std::nullopt},  // two slips from a three-letter name
      {"-x", std::nullopt},  // a one-letter option is no guess
      {"-n", std::nullopt},
      {"draw", std::nullopt},
      {"--colour", std::nullopt},
      {"", std::nullopt},
      {"fit", std::nullopt},  // the name itself
      {"compareeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(nearestName(c.typed, names), c.nearest);
  }
}

}  // namespace
}  // namespace tunlin::curve
