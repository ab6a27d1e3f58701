#include "curve/follow/hamlib_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_message.h"

namespace tunlin::curve {
namespace {

using tunlin::testing::errorMessageOf;

TEST(HamlibLibrary, SaysWhatIsMissing) {
  struct Case {
    const char* library;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"libhamlib-nowhere.so.4", "follow needs Hamlib (libhamlib4)"},
      // A library, but not Hamlib: as one too old for a function.
      {"libm.so.6", "follow needs a newer Hamlib (libhamlib4): libm.so.6 has no rig_set_debug"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    EXPECT_EQ(errorMessageOf<HamlibMissing>([&] { loadHamlibFrom(c.library); }), c.message);
  }
}

TEST(HamlibLibrary, LoadsTheInstalledOneOnce) {
  const Hamlib& hamlib = loadHamlib();
  EXPECT_EQ(&hamlib, &loadHamlib());
  EXPECT_TRUE(hamlib.version.starts_with("Hamlib 4.")) << hamlib.version;
  RIG* dummy = hamlib.init(RIG_MODEL_DUMMY);
  ASSERT_NE(dummy, nullptr);
  EXPECT_EQ(hamlib.capsNumber(RIG_MODEL_DUMMY, RIG_CAPS_PORT_TYPE), RIG_PORT_NONE);
  hamlib.cleanup(dummy);
}

}  // namespace
}  // namespace tunlin::curve
