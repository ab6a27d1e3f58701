#include "curve/follow/rig_connection.h"

#include <hamlib/rig.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

namespace tunlin::curve {
namespace {

// rigerror() in Hamlib 4.5 returns its saved debug messages along with the
// text; rigerror2() is the text alone, ended by a line end.
std::string errorText(int code) {
  const char* text = rigerror2(code);
  std::string result = text != nullptr ? text : "error " + std::to_string(code);
  while (!result.empty() && (result.back() == '\n' || result.back() == ' ')) result.pop_back();
  return result;
}

void quietHamlib() {
  // Its default debug level writes to standard error, which is for this
  // program's own messages.
  rig_set_debug(RIG_DEBUG_NONE);
}

}  // namespace

std::optional<ConfSetting> parseConfSetting(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  return ConfSetting{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

RigConnection::RigConnection(const RigSettings& settings) : port_(settings.port) {
  static_assert(kNetRigctlModel == RIG_MODEL_NETRIGCTL);
  const bool network = settings.model == RIG_MODEL_NETRIGCTL;
  if (port_.empty()) {
    if (!network) {
      throw RigSetupError("rig model " + std::to_string(settings.model) +
                          " talks to the radio directly and needs the path of its port");
    }
    port_ = kDefaultRigctldAddress;
  }
  if (port_.size() >= HAMLIB_FILPATHLEN) throw RigSetupError("the port's path is too long");

  quietHamlib();
  rig_ = rig_init(settings.model);
  if (rig_ == nullptr) {
    throw RigSetupError("Hamlib has no rig model " + std::to_string(settings.model));
  }
  try {
    if (network) {
      setConf("timeout", "1000");
      setConf("retry", "0");
    }
    setConf("rig_pathname", port_);
    if (settings.serialSpeed) {
      // Hamlib takes any number here and fails only at the open.
      if (*settings.serialSpeed <= 0) {
        throw RigSetupError("a serial speed must be a positive number of baud");
      }
      if (rig_token_lookup(rig_, "serial_speed") == RIG_CONF_END) {
        throw RigSetupError("rig model " + std::to_string(settings.model) +
                            " has no serial port to set a speed for");
      }
      setConf("serial_speed", std::to_string(*settings.serialSpeed));
    }
    // Left on, a read within 500 ms of the last returns the last value, even
    // after rigctld has died.
    if (const int code = rig_set_cache_timeout_ms(rig_, HAMLIB_CACHE_ALL, 0); code != RIG_OK) {
      throw RigSetupError("cannot turn Hamlib's cache off: " + errorText(code));
    }
    for (const ConfSetting& setting : settings.conf) setConf(setting.key, setting.value);
  } catch (...) {
    rig_cleanup(rig_);
    throw;
  }
}

RigConnection::~RigConnection() {
  errno = 0;  // see read()
  if (state_ != State::closed) rig_close(rig_);
  rig_cleanup(rig_);
}

void RigConnection::setConf(std::string_view key, const std::string& value) {
  const std::string name(key);
  const token_t token = rig_token_lookup(rig_, name.c_str());
  if (token == RIG_CONF_END) {
    throw RigSetupError("rig model " + std::to_string(rig_->caps->rig_model) +
                        " has no configuration parameter \"" + name + "\"");
  }
  if (const int code = rig_set_conf(rig_, token, value.c_str()); code != RIG_OK) {
    throw RigSetupError("the configuration parameter \"" + name + "\" refuses \"" + value +
                        "\": " + errorText(code));
  }
}

FrequencyReading RigConnection::read() {
  // Hamlib 4.5 looks at errno after each byte it reads, even a byte read
  // well, and sleeps 5 ms for an EAGAIN left over from anyone's earlier call:
  // 50 ms more for every answer of rigctld.
  errno = 0;
  if (state_ == State::broken) {
    rig_close(rig_);
    state_ = State::closed;
  }
  if (state_ == State::closed) {
    if (const int code = rig_open(rig_); code != RIG_OK) {
      return FrequencyReading::failed("cannot open " + port_ + ": " + errorText(code));
    }
    state_ = State::open;
  }
  freq_t hz = 0;
  const int code = rig_get_freq(rig_, RIG_VFO_CURR, &hz);
  if (code == RIG_OK && std::isfinite(hz) && hz >= 0) return FrequencyReading::of(hz);
  // Closed at the next try rather than now: closing a NET rigctl waits for
  // rigctld to answer its goodbye, a second more when it hangs, and the
  // failure is to be told first.
  state_ = State::broken;
  if (code != RIG_OK) {
    return FrequencyReading::failed("cannot read the frequency from " + port_ + ": " +
                                    errorText(code));
  }
  return FrequencyReading::failed(port_ + " gave no frequency");
}

std::vector<RigModel> rigModels() {
  quietHamlib();
  rig_load_all_backends();
  std::vector<RigModel> models;
  rig_list_foreach(
      [](const rig_caps* caps, rig_ptr_t data) {
        static_cast<std::vector<RigModel>*>(data)->push_back(
            {static_cast<int>(caps->rig_model), caps->mfg_name != nullptr ? caps->mfg_name : "",
             caps->model_name != nullptr ? caps->model_name : ""});
        return 1;  // on to the next model
      },
      &models);
  std::sort(models.begin(), models.end(),
            [](const RigModel& a, const RigModel& b) { return a.number < b.number; });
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
