#include "console/terminal/emergency_restore.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>

namespace tunlin {
namespace {

struct Slot {
  volatile std::sig_atomic_t armed = 0;
  int fd = -1;
  bool restoreSettings = false;
  termios settings{};
  std::array<char, 64> bytes{};
  std::size_t length = 0;
};
std::array<Slot, 2> gSlots{};

}  // namespace

EmergencyRestore::EmergencyRestore(int fd, std::string_view bytes, const termios* settings) {
  for (std::size_t i = 0; i < gSlots.size(); ++i) {
    Slot& slot = gSlots[i];
    if (slot.fd >= 0) continue;
    slot.fd = fd;
    slot.restoreSettings = settings != nullptr;
    if (settings != nullptr) slot.settings = *settings;
    slot.length = std::min(bytes.size(), slot.bytes.size());
    std::copy_n(bytes.data(), slot.length, slot.bytes.data());
    slot_ = static_cast<int>(i);
    break;
  }
}

EmergencyRestore::~EmergencyRestore() {
  if (slot_ >= 0) gSlots[static_cast<std::size_t>(slot_)] = {};
}

void EmergencyRestore::arm() {
  if (slot_ >= 0) gSlots[static_cast<std::size_t>(slot_)].armed = 1;
}

void EmergencyRestore::disarm() {
  if (slot_ >= 0) gSlots[static_cast<std::size_t>(slot_)].armed = 0;
}

void runEmergencyRestores() {
  for (Slot& slot : gSlots) {
    if (slot.armed == 0) continue;
    slot.armed = 0;
    if (slot.length > 0) {
      [[maybe_unused]] const ssize_t ignored = ::write(slot.fd, slot.bytes.data(), slot.length);
    }
    if (slot.restoreSettings) ::tcsetattr(slot.fd, TCSANOW, &slot.settings);
  }
}

}  // namespace tunlin
