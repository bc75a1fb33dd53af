#include "plugin_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <climits>
#include <cstdlib>

namespace tamarind::host {

#if defined(_WIN32)

namespace {

// The system's text for a LoadLibrary failure, e.g. "The specified module could not be
// found."
std::string SystemErrorText(DWORD code) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == ' ')) {
    --length;
  }
  return length > 0 ? std::string(text, length) : "error " + std::to_string(code);
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    error_ = "cannot load " + path + ": " + SystemErrorText(GetLastError());
    return;
  }
  // Pinned: the plug-in stays loaded until the process ends, as in the real host.
  HMODULE pinned;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCSTR>(GetProcAddress(module, "SQLInitPhysicalDatabase")),
                     &pinned);
  handle_ = module;
#define TAMARIND_RESOLVE_EXPORT(name, slots, params) \
  name = reinterpret_cast<name##Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, #name)));
  TAMARIND_HOST_EXPORTS(TAMARIND_RESOLVE_EXPORT)
#undef TAMARIND_RESOLVE_EXPORT
}

PluginLibrary::~PluginLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

std::string DefaultPluginPath(const char* argv0) {
  char self[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string program =
      length > 0 && length < sizeof self ? std::string(self, length) : std::string(argv0);
  std::string::size_type slash = program.find_last_of("\\/");
  std::string directory = slash == std::string::npos ? "." : program.substr(0, slash);
  return directory + "\\tamarind_odbc.dll";
}

#else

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
  // Beside the program (the build tree), else where the packages put it: bin/tamarind-host
  // and lib/tamarind-odbc/libtamarind_odbc.so under the same prefix.
  std::string beside = directory + "/libtamarind_odbc.so";
  std::string installed = directory + "/../lib/tamarind-odbc/libtamarind_odbc.so";
  if (access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0) return installed;
  return beside;
}

#endif  // _WIN32

}  // namespace tamarind::host
