#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "curve/follow/frequency_source.h"
#include "curve/follow/rig_settings.h"
#include "curve/follow/rigctld_relay.h"

struct s_rig;  // Hamlib's RIG; its header stays inside the .cpp files

namespace tunlin::curve {

struct Hamlib;

// The waits of the rig's port, as Hamlib keeps them.
struct PortWaits {
  std::chrono::milliseconds timeout{0};
  int retries = 0;
};

// Hamlib's rig, in the process that talks to the radio (RigProcess runs it):
// set up when made (errors throw RigSetupError, an unknown model before
// anything else), opened once, read, and closed and freed when destroyed.
// For the NET rigctl model the port waits at most kNetRigctlTimeout for an
// answer, with no retry, so that a dead rigctld is noticed within about a
// second, and rigctld is reached through a RigctldRelay, which tells
// `overlong` of a line past kLongestRadioLine; other models keep their
// drivers' timing unless conf sets "timeout" or "retry".
class HamlibRig {
 public:
  HamlibRig(const Hamlib& hamlib, const RigSettings& settings, std::function<void()> overlong);
  ~HamlibRig();
  HamlibRig(const HamlibRig&) = delete;
  HamlibRig& operator=(const HamlibRig&) = delete;

  // Opens the rig; why not, where it cannot.
  std::optional<std::string> open();
  // The frequency of the current VFO of the open rig, read from the radio
  // itself: Hamlib's cache is off.
  FrequencyReading read();
  // Where the radio is, for messages: its device or HOST:PORT, or the
  // model's name where it has none.
  const std::string& port() const { return port_; }
  PortWaits waits() const { return waits_; }

 private:
  void setConf(std::string_view key, const std::string& value);
  std::string confText(const char* key) const;

  const Hamlib& hamlib_;
  int model_;
  s_rig* rig_ = nullptr;
  std::string port_;
  PortWaits waits_;
  std::optional<RigctldRelay> relay_;
  bool open_ = false;
};

}  // namespace tunlin::curve
