#pragma once

// Hamlib's header for its types and declarations only: the library itself is
// loaded at run time, so that no command but follow loads it and the
// libraries it pulls in. Include this in .cpp files alone.
#include <hamlib/rig.h>

#include <stdexcept>
#include <string>

namespace tunlin::curve {

// The soname Debian's libhamlib4 installs; the unversioned name exists only
// with the -dev package.
inline constexpr const char* kHamlibLibrary = "libhamlib.so.4";

// The functions of Hamlib the program calls, found in the loaded library.
struct Hamlib {
  decltype(&::rig_set_debug) setDebug = nullptr;
  decltype(&::rig_init) init = nullptr;
  decltype(&::rig_cleanup) cleanup = nullptr;
  decltype(&::rig_open) open = nullptr;
  decltype(&::rig_close) close = nullptr;
  decltype(&::rig_get_freq) getFrequency = nullptr;
  decltype(&::rig_token_lookup) tokenLookup = nullptr;
  decltype(&::rig_set_conf) setConf = nullptr;
  decltype(&::rig_get_conf2) getConf = nullptr;
  decltype(&::rig_token_foreach) tokenForeach = nullptr;
  decltype(&::rig_set_cache_timeout_ms) setCacheTimeout = nullptr;
  decltype(&::rigerror2) errorText = nullptr;
  decltype(&::rig_load_all_backends) loadAllBackends = nullptr;
  decltype(&::rig_list_foreach) listModels = nullptr;
  // Of a model whose backend is loaded (rig_init loads it).
  decltype(&::rig_get_caps_int) capsNumber = nullptr;
  decltype(&::rig_get_caps_cptr) capsText = nullptr;
  // "Hamlib 4.5.4", as the library says.
  std::string version;
};

// Hamlib cannot be loaded, or lacks a function the program calls.
class HamlibMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Loads `library` (RTLD_NOW, never unloaded: Hamlib may keep threads and
// handlers) and finds its functions; quiets its debug output, which would
// go to standard error. Throws HamlibMissing.
Hamlib loadHamlibFrom(const char* library);

// Hamlib from kHamlibLibrary, loaded at the first call; the same table after.
const Hamlib& loadHamlib();

}  // namespace tunlin::curve
