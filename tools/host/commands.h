// The reference host's commands; each returns the program's exit status.
#ifndef TAMARIND_TOOLS_HOST_COMMANDS_H_
#define TAMARIND_TOOLS_HOST_COMMANDS_H_

#include "plugin_library.h"

namespace tamarind::host {

int RunInfo(PluginLibrary& plugin);

}  // namespace tamarind::host

#endif  // TAMARIND_TOOLS_HOST_COMMANDS_H_
