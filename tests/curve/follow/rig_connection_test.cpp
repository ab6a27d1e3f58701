#include "curve/follow/rig_connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "curve/follow/hamlib_library.h"

namespace tunlin::curve {
namespace {

TEST(ConfSetting, SplitsAtTheFirstEqualsSign) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::string, std::string>> setting;
  };
  const std::vector<Case> cases = {
      {"civaddr=0x94", std::pair{"civaddr", "0x94"}},
      {"ptt_type=RIG", std::pair{"ptt_type", "RIG"}},
      {"rig_pathname=a=b", std::pair{"rig_pathname", "a=b"}},
      {"retry=", std::pair{"retry", ""}},  // Hamlib judges the empty value
      {"=5", std::nullopt},
      {"civaddr", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<ConfSetting> setting = parseConfSetting(c.text);
    ASSERT_EQ(setting.has_value(), c.setting.has_value());
    if (setting) {
      EXPECT_EQ(setting->key, c.setting->first);
      EXPECT_EQ(setting->value, c.setting->second);
    }
  }
}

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
      {"no speed",
       {3073, "/dev/ttyUSB0", 0, {}},
       "a serial speed must be a positive number of baud"},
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
    try {
      RigConnection rig(loadHamlib(), c.settings);
      ADD_FAILURE() << "no error";
    } catch (const RigSetupError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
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

// A loopback port nobody listens on.
int closedPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  return ntohs(address.sin_port);
}

TEST(RigConnection, AMissingRigctldIsAFailureToReadEveryTime) {
  const std::string port = "127.0.0.1:" + std::to_string(closedPort());
  RigConnection rig(loadHamlib(), {kNetRigctlModel, port, std::nullopt, {}});
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const auto start = std::chrono::steady_clock::now();
    const FrequencyReading reading = rig.read();
    EXPECT_FALSE(reading.hz);
    EXPECT_EQ(reading.failure, "cannot open " + port + ": IO error");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  }
}

TEST(RigModels, ListsHamlibsModelsByNumber) {
  const std::vector<RigModel> models = rigModels(loadHamlib());
  ASSERT_GT(models.size(), 100u);
  EXPECT_EQ(models[0].number, 1);
  EXPECT_EQ(models[0].maker, "Hamlib");
  EXPECT_EQ(models[0].name, "Dummy");
  EXPECT_EQ(models[1].number, 2);
  EXPECT_EQ(models[1].name, "NET rigctl");
  for (std::size_t i = 1; i < models.size(); ++i) {
    ASSERT_LT(models[i - 1].number, models[i].number) << "at " << i;
  }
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
