#include "curve/follow/hamlib_library.h"

#include <dlfcn.h>

namespace tunlin::curve {
namespace {

// A loaded library and its name, for the message that it lacks something.
struct Loaded {
  void* handle;
  const char* name;
};

template <typename Function>
void find(const Loaded& library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library.handle, name));
  if (function == nullptr) {
    throw HamlibMissing(std::string("follow needs a newer Hamlib (libhamlib4): ") + library.name +
                        " has no " + name);
  }
}

}  // namespace

Hamlib loadHamlibFrom(const char* library) {
  const Loaded handle{::dlopen(library, RTLD_NOW | RTLD_LOCAL), library};
  if (handle.handle == nullptr) throw HamlibMissing("follow needs Hamlib (libhamlib4)");
  Hamlib hamlib;
  find(handle, "rig_set_debug", hamlib.setDebug);
  find(handle, "rig_init", hamlib.init);
  find(handle, "rig_cleanup", hamlib.cleanup);
  find(handle, "rig_open", hamlib.open);
  find(handle, "rig_close", hamlib.close);
  find(handle, "rig_get_freq", hamlib.getFrequency);
  find(handle, "rig_token_lookup", hamlib.tokenLookup);
  find(handle, "rig_set_conf", hamlib.setConf);
  find(handle, "rig_get_conf2", hamlib.getConf);
  find(handle, "rig_token_foreach", hamlib.tokenForeach);
  find(handle, "rig_set_cache_timeout_ms", hamlib.setCacheTimeout);
  find(handle, "rigerror2", hamlib.errorText);
  find(handle, "rig_load_all_backends", hamlib.loadAllBackends);
  find(handle, "rig_list_foreach", hamlib.listModels);
  find(handle, "rig_get_caps_int", hamlib.capsNumber);
  find(handle, "rig_get_caps_cptr", hamlib.capsText);
  const char* version = nullptr;
  find(handle, "hamlib_version", version);
  hamlib.version = version;
  // Its default debug level writes to standard error, which is for this
  // program's own messages.
  hamlib.setDebug(RIG_DEBUG_NONE);
  return hamlib;
}

const Hamlib& loadHamlib() {
  static const Hamlib hamlib = loadHamlibFrom(kHamlibLibrary);
  return hamlib;
}

}  // namespace tunlin::curve
