#include "plugin_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace tamarind::host {

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
  // The plug-in stays mapped until the process ends, as in the real host: unloading it would
  // unload the driver manager with it and drop the caches it keeps for the process.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : "cannot load " + path;
    return;
  }
#define TAMARIND_RESOLVE_EXPORT(name, slots, params) \
  name = reinterpret_cast<name##Fn>(dlsym(handle_, #name));
  TAMARIND_HOST_EXPORTS(TAMARIND_RESOLVE_EXPORT)
#undef TAMARIND_RESOLVE_EXPORT
}

PluginLibrary::~PluginLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

std::string DefaultPluginPath(const char* argv0) {
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string program = length > 0 ? std::string(self, length) : std::string(argv0);
  std::string::size_type slash = program.rfind('/');
  std::string directory = slash == std::string::npos ? "." : program.substr(0, slash);
  return directory + "/libtamarind_odbc.so";
}

}  // namespace tamarind::host
