// The reference host's commands; each returns the program's exit status (0 success, 1 the
// plug-in reported a failure, 2 a usage error).
#ifndef TAMARIND_TOOLS_HOST_COMMANDS_H_
#define TAMARIND_TOOLS_HOST_COMMANDS_H_

#include <string>
#include <vector>

#include "plugin_library.h"

namespace tamarind::host {

using Arguments = std::vector<std::string>;

// Starts the plug-in's use for the life of the scope, as the host does around everything.
class PluginSession {
 public:
  explicit PluginSession(PluginLibrary& plugin);
  ~PluginSession();
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

 private:
  PluginLibrary& plugin_;
};

int RunInfo(PluginLibrary& plugin);
int RunSources(PluginLibrary& plugin, const Arguments& arguments);
int RunLogOn(PluginLibrary& plugin, const Arguments& arguments);
int RunTables(PluginLibrary& plugin, const Arguments& arguments);
int RunFields(PluginLibrary& plugin, const Arguments& arguments);

// Prints "tamarind-host: the library has no NAME" and answers false when an export is absent.
bool RequireExport(const void* exportPointer, const char* name);
template <typename Export>
bool Require(Export exportPointer, const char* name) {
  return RequireExport(reinterpret_cast<const void*>(exportPointer), name);
}

}  // namespace tamarind::host

#endif  // TAMARIND_TOOLS_HOST_COMMANDS_H_
