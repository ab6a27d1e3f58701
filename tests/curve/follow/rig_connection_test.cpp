#include "curve/follow/rig_connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "curve/follow/hamlib_library.h"
#include "support/error_message.h"
#include "support/loopback_port.h"
#include "support/quickest_run.h"

namespace tunlin::curve {
namespace {

using tunlin::testing::Duration;
using tunlin::testing::errorMessageOf;
using tunlin::testing::milliseconds;
using tunlin::testing::quickestRun;

TEST(RigConnection, RefusesSettingsThatCannotWork) {
  struct Case {
    const char* what;
    RigSettings settings;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"unknown model",
       {999999, "/dev/ttyUSB0", std::nullopt, {}},
       "Hamlib has no rig model 999999"},
      {"radio on a serial port without its device",
       {3073, "", std::nullopt, {}},
       "rig model 3073 (Icom IC-7300) is on a serial port: -r/--rig-file names its device, "
       "e.g. /dev/ttyUSB0"},
      {"serial speed for rigctld",
       {kNetRigctlModel, "", 9600, {}},
       "rig model 2 has no serial port to set a speed for"},
      {"unknown parameter",
       {3073, "/dev/ttyUSB0", std::nullopt, {{"nonsense", "1"}}},
       "rig model 3073 has no configuration parameter \"nonsense\""},
      {"refused value",
       {kNetRigctlModel, "", std::nullopt, {{"retry", "often"}}},
       "the configuration parameter \"retry\" refuses \"often\": Invalid parameter"},
      {"overlong path",
       {kNetRigctlModel, std::string(600, 'a'), std::nullopt, {}},
       "the port's path is too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(errorMessageOf<RigSetupError>([&] { RigConnection rig(loadHamlib(), c.settings); }),
              c.message);
  }
}

TEST(RigConnection, TakesAWorkableSetupWithoutTouchingTheRadio) {
  // Neither a device nor a daemon exists: the radio is first opened at a read.
  RigConnection rigctld(loadHamlib(), {kNetRigctlModel, "", std::nullopt, {{"timeout", "300"}}});
  EXPECT_EQ(rigctld.port(), "localhost:4532");
  RigConnection icom(loadHamlib(), {3073, "/dev/null", 19200, {{"civaddr", "0x94"}}});
  EXPECT_EQ(icom.port(), "/dev/null");
  // A port that cannot be opened is a failure to read, not a setup error: a
  // radio plugged in later is found then. (Not a missing device: Hamlib
  // tries that four times in 2 s.)
  const FrequencyReading reading = icom.read();
  EXPECT_FALSE(reading.hz);
  EXPECT_EQ(reading.failure, "cannot open /dev/null: Invalid configuration");
}

TEST(RigConnection, AModelWhosePortNeedsNoDeviceTakesItsOwnDefault) {
  struct Case {
    int model;
    std::string port;
  };
  const std::vector<Case> cases = {
      {kNetRigctlModel, "localhost:4532"},
      {4, "127.0.0.1:12345"},  // FLRig, on the network: Hamlib's default for it
      {1, "Hamlib Dummy"},     // no port at all: named by the model
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    RigConnection rig(loadHamlib(), {c.model, "", std::nullopt, {}});
    EXPECT_EQ(rig.port(), c.port);
  }
  RigConnection dummy(loadHamlib(), {1, "", std::nullopt, {}});
  EXPECT_EQ(dummy.read().hz, 145e6) << "the dummy answers without any device";
}

// The time the system takes to refuse a connection to `port` on the loopback:
// what a read of a missing rigctld costs at the least.
void refuseConnection(int port) {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  EXPECT_NE(::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(probe);
}

// The read fails at once, the first time and after a failure: no retry, no
// wait for the port's timeout of a second.
TEST(RigConnection, AMissingRigctldIsAFailureToReadEveryTime) {
  const int port = tunlin::testing::freeLoopbackPort();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const RigSettings settings{kNetRigctlModel, address, std::nullopt, {}};
  const auto failsToRead = [&](RigConnection& rig) {
    const FrequencyReading reading = rig.read();
    EXPECT_FALSE(reading.hz);
    EXPECT_EQ(reading.failure, "cannot open " + address + ": Connection refused");
  };
  const Duration first = quickestRun(5, [&] {
    RigConnection rig(loadHamlib(), settings);
    failsToRead(rig);
  });
  RigConnection rig(loadHamlib(), settings);
  failsToRead(rig);
  const Duration again = quickestRun(5, [&] { failsToRead(rig); });
  const Duration refusal = quickestRun(5, [&] { refuseConnection(port); });
  EXPECT_LT(first, refusal * 1000) << milliseconds(first) << " ms";
  EXPECT_LT(again, refusal * 1000) << milliseconds(again) << " ms";
}

// The models the project names itself (the manual's default, the tests'
// dummy radio behind rigctld and their direct radio), in a list by number.
TEST(RigModels, ListsHamlibsModelsByNumber) {
  const std::vector<RigModel> models = rigModels(loadHamlib());
  for (std::size_t i = 1; i < models.size(); ++i) {
    ASSERT_LT(models[i - 1].number, models[i].number) << "sorted and unique, at " << i;
  }
  const auto model = [&](int number) -> const RigModel* {
    const auto found = std::ranges::find(models, number, &RigModel::number);
    return found == models.end() ? nullptr : &*found;
  };
  ASSERT_NE(model(kNetRigctlModel), nullptr);
  EXPECT_EQ(model(kNetRigctlModel)->name, "NET rigctl");
  ASSERT_NE(model(1), nullptr);
  EXPECT_EQ(model(1)->name, "Dummy");
  EXPECT_NE(model(3073), nullptr);
}

TEST(RigModels, ListLinesAlignTheMakers) {
  EXPECT_EQ(rigModelList({{1, "Hamlib", "Dummy"}, {3073, "Icom", "IC-7300"}, {2028, "", "?"}}),
            "     1  Hamlib  Dummy\n"
            "  3073  Icom    IC-7300\n"
            "  2028          ?\n");
  EXPECT_EQ(rigModelList({}), "");
}

}  // namespace
}  // namespace tunlin::curve
