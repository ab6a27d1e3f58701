#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "curve/follow/frequency_source.h"
#include "curve/follow/rig_process.h"
#include "curve/follow/rig_settings.h"

namespace tunlin::curve {

struct Hamlib;
class StopSignals;

// One radio through Hamlib, in a RigProcess of its own: set up when made
// (errors throw RigSetupError, an unknown model before anything else),
// opened at the first read, and after a failed read made anew at the next,
// since Hamlib does not reconnect by itself. Each Hamlib call is given its
// port's timeout times its tries, and a second more; a call past that, a
// line of the radio's past kLongestRadioLine bytes (NET rigctl) or a stop
// signal abandons the process at once. A read thus returns within about
// that deadline whatever the radio does, and within moments of a stop.
class RigConnection : public FrequencySource {
 public:
  // `stop`, if given, ends the waits: a read returns at a stop signal, as a
  // failure the caller ignores once it sees the stop.
  RigConnection(const Hamlib& hamlib, const RigSettings& settings, StopSignals* stop = nullptr);
  ~RigConnection() override;
  RigConnection(const RigConnection&) = delete;
  RigConnection& operator=(const RigConnection&) = delete;

  // The frequency of the current VFO, read from the radio itself: Hamlib's
  // cache is off. A number that is no frequency keeps the connection.
  FrequencyReading read() override;
  // Drops the connection as a failed read does: the next read makes it anew.
  void dropConnection();
  // Where the radio is, for messages: its device or HOST:PORT, or the
  // model's name where it has none.
  const std::string& port() const { return port_; }
  // How long a Hamlib call may take before it is abandoned.
  std::chrono::milliseconds callDeadline() const { return callDeadline_; }

 private:
  // A process set up; a failure's reason where setting up failed.
  std::optional<std::string> start();
  // The failure of the read under way: the process is abandoned.
  FrequencyReading abandoned(std::string reason);

  const Hamlib& hamlib_;
  RigSettings settings_;
  StopSignals* stop_;
  std::unique_ptr<RigProcess> process_;
  bool opened_ = false;
  bool stopped_ = false;
  std::string port_;
  std::chrono::milliseconds callDeadline_{0};
  std::chrono::milliseconds connectTime_{0};  // of the relay to rigctld, before the open
};

struct RigModel {
  int number = 0;
  std::string maker;
  std::string name;
};

// Every model Hamlib knows, by number.
std::vector<RigModel> rigModels(const Hamlib& hamlib);
// One line a model: the number, the maker and the model's name in aligned
// columns.
std::string rigModelList(const std::vector<RigModel>& models);

// The configuration keys of `model` (those -C sets), as Hamlib lists them:
// its frontend's, its port's, the model's own. An unknown model is a
// RigSetupError. No radio is reached.
std::vector<std::string> configurationKeys(const Hamlib& hamlib, int model);

}  // namespace tunlin::curve
