#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "curve/follow/frequency_source.h"

struct s_rig;  // Hamlib's RIG; its header stays inside the .cpp files

namespace tunlin::curve {

struct Hamlib;

// Hamlib's "NET rigctl": a rigctld on the network, which talks to the radio.
inline constexpr int kNetRigctlModel = 2;
inline constexpr std::string_view kDefaultRigctldAddress = "localhost:4532";
// How long the NET rigctl port waits for an answer of rigctld; it does not
// ask again.
inline constexpr std::chrono::milliseconds kNetRigctlTimeout{1000};

// A Hamlib configuration parameter as KEY=VALUE.
struct ConfSetting {
  std::string key;
  std::string value;
};

// Splits "KEY=VALUE" at the first "="; nothing for a text without one or
// with an empty key.
std::optional<ConfSetting> parseConfSetting(std::string_view text);

struct RigSettings {
  int model = kNetRigctlModel;
  // The device path or HOST:PORT. Empty takes the model's own default where
  // its port has one: kDefaultRigctldAddress for NET rigctl, Hamlib's for
  // other network models, none for a model without a port; a radio on a
  // serial or parallel port needs it.
  std::string port;
  std::optional<int> serialSpeed;
  // Applied in order after the program's own settings, so they win.
  std::vector<ConfSetting> conf;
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

// One radio through Hamlib: set up when made (errors throw RigSetupError,
// an unknown model before anything else), opened at the first read, and
// after a failed read closed and opened again at the next, since Hamlib does
// not reconnect by itself. Closed and freed when destroyed. For the NET
// rigctl model the port waits at most kNetRigctlTimeout for an answer, with
// no retry, so that a dead rigctld is noticed within about a second; other
// models keep their drivers' timing unless conf sets "timeout" or "retry".
// A read blocks while Hamlib waits: against a hung rigctld up to about 3 s
// when it reconnects (the goodbye of the close and the open's questions each
// wait for their timeout).
class RigConnection : public FrequencySource {
 public:
  RigConnection(const Hamlib& hamlib, const RigSettings& settings);
  ~RigConnection() override;
  RigConnection(const RigConnection&) = delete;
  RigConnection& operator=(const RigConnection&) = delete;

  // The frequency of the current VFO, read from the radio itself: Hamlib's
  // cache is off. A number that is no frequency keeps the connection.
  FrequencyReading read() override;
  // Drops the connection as a failed read does: the next read closes it and
  // opens it again.
  void dropConnection();
  // Where the radio is, for messages: its device or HOST:PORT, or the
  // model's name where it has none.
  const std::string& port() const { return port_; }

 private:
  void setConf(std::string_view key, const std::string& value);

  // broken: open in Hamlib's eyes, but to be closed before the next read.
  enum class State { closed, open, broken };

  // The lists of the shared caps that NET rigctl's open allocates and never
  // frees (Hamlib 4.5), as the last open of this connection left them; each
  // is freed when a later open replaces it. Empty where the leak is not
  // known, so that nothing of Hamlib's is freed.
  struct ToneLists {
    void* ctcss = nullptr;
    void* dcs = nullptr;
  };

  const Hamlib& hamlib_;
  int model_;
  s_rig* rig_ = nullptr;
  std::string port_;
  State state_ = State::closed;
  bool freesReplacedToneLists_ = false;
  ToneLists tonesOfLastOpen_;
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

}  // namespace tunlin::curve
