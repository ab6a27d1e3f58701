#include "curve/follow/hamlib_rig.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>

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

int wholeNumberOr(const std::string& text, int otherwise) {
  int value = otherwise;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 0 ? value : otherwise;
}

}  // namespace

HamlibRig::HamlibRig(const Hamlib& hamlib, const RigSettings& settings,
                     std::function<void()> overlong)
    : hamlib_(hamlib), model_(settings.model), port_(settings.port) {
  if (port_.size() >= HAMLIB_FILPATHLEN) throw RigSetupError("the port's path is too long");
  hamlib_.setDebug(static_cast<rig_debug_level_e>(std::clamp(settings.debugLevel, 0, 6)));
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
    if (port_.empty()) port_ = confText("rig_pathname");
    if (port_.empty()) port_ = modelName(hamlib_, model_);
    if (settings.serialSpeed) {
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
    waits_ = {std::chrono::milliseconds(wholeNumberOr(confText("timeout"), 0)),
              wholeNumberOr(confText("retry"), 0)};
    // Hamlib talks to the relay; a rig_pathname of -C is the user's rigctld.
    if (network) {
      relay_.emplace(std::move(overlong));
      const std::string rigctld = confText("rig_pathname");
      if (!rigctld.empty()) port_ = rigctld;
      setConf("rig_pathname", relay_->address());
    }
  } catch (...) {
    hamlib_.cleanup(rig_);
    throw;
  }
}

HamlibRig::~HamlibRig() {
  errno = 0;  // see read()
  if (open_) hamlib_.close(rig_);
  hamlib_.cleanup(rig_);
}

void HamlibRig::setConf(std::string_view key, const std::string& value) {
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

std::string HamlibRig::confText(const char* key) const {
  std::array<char, HAMLIB_FILPATHLEN + 1> value{};
  if (hamlib_.getConf(rig_, hamlib_.tokenLookup(rig_, key), value.data(),
                      static_cast<int>(value.size())) != RIG_OK) {
    return "";
  }
  return value.data();
}

std::optional<std::string> HamlibRig::open() {
  if (relay_) {
    if (const std::optional<std::string> failure =
            relay_->connect(hostPortOf(port_, kDefaultRigctldPort), waits_.timeout)) {
      return "cannot open " + port_ + ": " + *failure;
    }
  }
  errno = 0;  // see read()
  if (const int code = hamlib_.open(rig_); code != RIG_OK) {
    return "cannot open " + port_ + ": " + errorText(hamlib_, code);
  }
  open_ = true;
  return std::nullopt;
}

FrequencyReading HamlibRig::read() {
  // Hamlib 4.5 looks at errno after each byte it reads, even a byte read
  // well, and sleeps 5 ms for an EAGAIN left over from anyone's earlier call:
  // 50 ms more for every answer of rigctld.
  errno = 0;
  freq_t hz = 0;
  const int code = hamlib_.getFrequency(rig_, RIG_VFO_CURR, &hz);
  if (code == RIG_OK) {
    if (std::isfinite(hz) && hz >= 0) return FrequencyReading::of(hz);
    return FrequencyReading::notAFrequency(hz);
  }
  return FrequencyReading::failed("cannot read the frequency from " + port_ + ": " +
                                  errorText(hamlib_, code));
}

}  // namespace tunlin::curve
