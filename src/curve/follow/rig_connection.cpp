#include "curve/follow/rig_connection.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "curve/follow/hamlib_library.h"

namespace tunlin::curve {
namespace {

// rigerror() in Hamlib 4.5 returns its saved debug messages along with the
// text; rigerror2() is the text alone, ended by a line end.
std::string errorText(const Hamlib& hamlib, int code) {
  const char* text = hamlib.errorText(code);
  std::string result = text != nullptr ? text : "error " + std::to_string(code);
  while (!result.empty() && (result.back() == '\n' || result.back() == ' ')) result.pop_back();
  return result;
}

std::string capsText(const Hamlib& hamlib, int model, rig_caps_cptr_e which) {
  const char* text = hamlib.capsText(model, which);
  return text != nullptr ? text : "";
}

// "Icom IC-7300"
std::string modelName(const Hamlib& hamlib, int model) {
  std::string maker = capsText(hamlib, model, RIG_CAPS_MFG_NAME_CPTR);
  const std::string name = capsText(hamlib, model, RIG_CAPS_MODEL_NAME_CPTR);
  return maker.empty() ? name : maker + " " + name;
}

std::string textOf(const Hamlib& hamlib, s_rig* rig, const char* key) {
  std::array<char, HAMLIB_FILPATHLEN + 1> value{};
  if (hamlib.getConf(rig, hamlib.tokenLookup(rig, key), value.data(),
                     static_cast<int>(value.size())) != RIG_OK) {
    return "";
  }
  return value.data();
}

// Hamlib 4.5's NET rigctl open allocates the tone lists of the model's
// shared caps anew (netrigctl_open: calloc into caps->ctcss_list and
// caps->dcs_list) and never frees them: 752 bytes lost at every reconnect,
// whether the rig is reopened or made anew by rig_init. Only where this
// build's header lays the caps out as the loaded library does (the same
// minor version) and that version is known to leak.
bool toneListsLeak(const Hamlib& hamlib, int model) {
  static_assert(kNetRigctlModel == RIG_MODEL_NETRIGCTL);
  const std::string header = "Hamlib " TUNLIN_HAMLIB_HEADER_VERSION;
  const std::string_view known = "Hamlib 4.5.";
  return model == RIG_MODEL_NETRIGCTL && header.starts_with(known) &&
         hamlib.version.starts_with(known);
}

// After an open: a list the open replaced is freed when it was the one this
// connection's previous open left, as that one was Hamlib's allocation and
// nothing refers to it any more.
void freeIfReplaced(void* before, void* after, void*& leftByLastOpen) {
  if (after == before) return;
  if (before != nullptr && before == leftByLastOpen) std::free(before);
  leftByLastOpen = after;
}

}  // namespace

std::optional<ConfSetting> parseConfSetting(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  return ConfSetting{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

RigConnection::RigConnection(const Hamlib& hamlib, const RigSettings& settings)
    : hamlib_(hamlib), model_(settings.model), port_(settings.port) {
  if (port_.size() >= HAMLIB_FILPATHLEN) throw RigSetupError("the port's path is too long");
  rig_ = hamlib_.init(model_);
  if (rig_ == nullptr) throw RigSetupError("Hamlib has no rig model " + std::to_string(model_));
  try {
    const auto portType = static_cast<rig_port_e>(hamlib_.capsNumber(model_, RIG_CAPS_PORT_TYPE));
    const bool network = model_ == kNetRigctlModel;
    if (port_.empty()) {
      if (portType == RIG_PORT_SERIAL || portType == RIG_PORT_PARALLEL) {
        const bool serial = portType == RIG_PORT_SERIAL;
        throw RigDeviceMissing("rig model " + std::to_string(model_) + " (" +
                               modelName(hamlib_, model_) + ") is on a " +
                               (serial ? "serial" : "parallel") +
                               " port: -r/--rig-file names its device, e.g. " +
                               (serial ? "/dev/ttyUSB0" : "/dev/parport0"));
      }
      if (network) port_ = kDefaultRigctldAddress;
    }
    if (network) {
      setConf("timeout", std::to_string(kNetRigctlTimeout.count()));
      setConf("retry", "0");
    }
    if (!port_.empty()) setConf("rig_pathname", port_);
    // The model's own default where it has one (another network model's
    // HOST:PORT), else its name.
    if (port_.empty()) port_ = textOf(hamlib_, rig_, "rig_pathname");
    if (port_.empty()) port_ = modelName(hamlib_, model_);
    if (settings.serialSpeed) {
      // Hamlib takes any number here and fails only at the open.
      if (*settings.serialSpeed <= 0) {
        throw RigSetupError("a serial speed must be a positive number of baud");
      }
      if (hamlib_.tokenLookup(rig_, "serial_speed") == RIG_CONF_END) {
        throw RigSetupError("rig model " + std::to_string(model_) +
                            " has no serial port to set a speed for");
      }
      setConf("serial_speed", std::to_string(*settings.serialSpeed));
    }
    // Left on, a read within 500 ms of the last returns the last value, even
    // after rigctld has died.
    if (const int code = hamlib_.setCacheTimeout(rig_, HAMLIB_CACHE_ALL, 0); code != RIG_OK) {
      throw RigSetupError("cannot turn Hamlib's cache off: " + errorText(hamlib_, code));
    }
    for (const ConfSetting& setting : settings.conf) setConf(setting.key, setting.value);
    freesReplacedToneLists_ = toneListsLeak(hamlib_, model_);
  } catch (...) {
    hamlib_.cleanup(rig_);
    throw;
  }
}

RigConnection::~RigConnection() {
  errno = 0;  // see read()
  if (state_ != State::closed) hamlib_.close(rig_);
  hamlib_.cleanup(rig_);
}

void RigConnection::setConf(std::string_view key, const std::string& value) {
  const std::string name(key);
  const token_t token = hamlib_.tokenLookup(rig_, name.c_str());
  if (token == RIG_CONF_END) {
    throw RigSetupError("rig model " + std::to_string(model_) +
                        " has no configuration parameter \"" + name + "\"");
  }
  if (const int code = hamlib_.setConf(rig_, token, value.c_str()); code != RIG_OK) {
    throw RigSetupError("the configuration parameter \"" + name + "\" refuses \"" + value +
                        "\": " + errorText(hamlib_, code));
  }
}

void RigConnection::dropConnection() {
  if (state_ == State::open) state_ = State::broken;
}

FrequencyReading RigConnection::read() {
  // Hamlib 4.5 looks at errno after each byte it reads, even a byte read
  // well, and sleeps 5 ms for an EAGAIN left over from anyone's earlier call:
  // 50 ms more for every answer of rigctld.
  errno = 0;
  if (state_ == State::broken) {
    hamlib_.close(rig_);
    state_ = State::closed;
  }
  if (state_ == State::closed) {
    ToneLists before;
    if (freesReplacedToneLists_) before = {rig_->caps->ctcss_list, rig_->caps->dcs_list};
    const int code = hamlib_.open(rig_);
    // Also after a failed open, which may have got as far as the lists.
    if (freesReplacedToneLists_) {
      freeIfReplaced(before.ctcss, rig_->caps->ctcss_list, tonesOfLastOpen_.ctcss);
      freeIfReplaced(before.dcs, rig_->caps->dcs_list, tonesOfLastOpen_.dcs);
    }
    if (code != RIG_OK) {
      return FrequencyReading::failed("cannot open " + port_ + ": " + errorText(hamlib_, code));
    }
    state_ = State::open;
  }
  freq_t hz = 0;
  const int code = hamlib_.getFrequency(rig_, RIG_VFO_CURR, &hz);
  if (code == RIG_OK) {
    if (std::isfinite(hz) && hz >= 0) return FrequencyReading::of(hz);
    return FrequencyReading::notAFrequency(hz);
  }
  // Closed at the next try rather than now: closing a NET rigctl waits for
  // rigctld to answer its goodbye, a second more when it hangs, and the
  // failure is to be told first.
  state_ = State::broken;
  return FrequencyReading::failed("cannot read the frequency from " + port_ + ": " +
                                  errorText(hamlib_, code));
}

std::vector<RigModel> rigModels(const Hamlib& hamlib) {
  hamlib.loadAllBackends();
  // Hamlib's C frames must not be unwound: the callback keeps the numbers in
  // room made before, and stops when it is full.
  std::vector<int> numbers;
  numbers.reserve(4096);
  hamlib.listModels(
      [](const rig_caps* caps, rig_ptr_t data) {
        auto& found = *static_cast<std::vector<int>*>(data);
        if (found.size() == found.capacity()) return 0;
        found.push_back(static_cast<int>(caps->rig_model));
        return 1;  // on to the next model
      },
      &numbers);
  std::sort(numbers.begin(), numbers.end());
  std::vector<RigModel> models;
  for (const int number : numbers) {
    models.push_back({number, capsText(hamlib, number, RIG_CAPS_MFG_NAME_CPTR),
                      capsText(hamlib, number, RIG_CAPS_MODEL_NAME_CPTR)});
  }
  return models;
}

std::string rigModelList(const std::vector<RigModel>& models) {
  std::size_t makerWidth = 0;
  for (const RigModel& model : models) makerWidth = std::max(makerWidth, model.maker.size());
  std::string list;
  for (const RigModel& model : models) {
    char number[16];
    std::snprintf(number, sizeof number, "%6d", model.number);
    list += number;
    list += "  ";
    list += model.maker;
    list.append(makerWidth - model.maker.size() + 2, ' ');
    list += model.name;
    list += '\n';
  }
  return list;
}

}  // namespace tunlin::curve
