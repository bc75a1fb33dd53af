// What every command shares: the plug-in's start and end of use, and the check that an
// export is there.
#include <cstdio>

#include "commands.h"

namespace tamarind::host {

PluginSession::PluginSession(PluginLibrary& plugin) : plugin_(plugin) {
  if (plugin_.SQLInitPhysicalDatabase != nullptr) plugin_.SQLInitPhysicalDatabase(0);
}

PluginSession::~PluginSession() {
  if (plugin_.SQLTermPhysicalDatabase != nullptr) plugin_.SQLTermPhysicalDatabase(0);
}

bool RequireExport(const void* exportPointer, const char* name) {
  if (exportPointer != nullptr) return true;
  std::fprintf(stderr, "tamarind-host: the library has no %s\n", name);
  return false;
}

}  // namespace tamarind::host
