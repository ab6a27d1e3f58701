#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "curve/command/command_line.h"

namespace tunlin::curve {

// Hamlib's "NET rigctl": a rigctld on the network, which talks to the radio.
inline constexpr int kNetRigctlModel = 2;
// Hamlib's dummy radio, which needs no port and stays where it is tuned.
inline constexpr int kDummyRigModel = 1;
inline constexpr std::string_view kDefaultRigctldAddress = "localhost:4532";
inline constexpr std::string_view kDefaultRigctldPort = "4532";
// How long the NET rigctl port waits for an answer of rigctld; it does not
// ask again.
inline constexpr std::chrono::milliseconds kNetRigctlTimeout{1000};

// The radio as the command line gives it, each value checked there.
struct RigSettings {
  int model = kNetRigctlModel;
  // The device path or HOST:PORT. Empty takes the model's own default where
  // its port has one: kDefaultRigctldAddress for NET rigctl, Hamlib's for
  // other network models, none for a model without a port; a radio on a
  // serial or parallel port needs it.
  std::string port;
  std::optional<int> serialSpeed;  // positive
  // Applied in order after the program's own settings, so they win.
  std::vector<ConfSetting> conf;
  // Hamlib's debug level (0 none, up to 6), its output on standard error.
  int debugLevel = 0;
};

// The settings cannot work: an unknown model, a parameter the model does not
// have, a value it refuses.
class RigSetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The model's port needs a device that the settings do not name.
class RigDeviceMissing : public RigSetupError {
 public:
  using RigSetupError::RigSetupError;
};

}  // namespace tunlin::curve
