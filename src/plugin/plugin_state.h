// The plug-in's process-wide state and the start and end of its use. The host calls the
// plug-in from one thread, one call at a time, so nothing here is locked.
#ifndef TAMARIND_PLUGIN_PLUGIN_STATE_H_
#define TAMARIND_PLUGIN_PLUGIN_STATE_H_

#include <sql.h>

#include <cstdint>

#include "platform/platform.h"

namespace tamarind {

struct PluginState {
  // The plug-in library's own module, stored by the library entry point on every call.
  HMODULE pluginModule = nullptr;
  // Where every string and dialog is loaded from: the language resource module when one is
  // loaded, otherwise pluginModule. Chosen by init.
  HINSTANCE resourceInstance = nullptr;
  // The loaded language resource module, owned; freed by term.
  HMODULE resourceModule = nullptr;
  // A connection the host opened itself and lends to the plug-in, and the number of
  // Connection records borrowing it.
  SQLHDBC sharedConnectionHandle = SQL_NULL_HDBC;
  uint16_t sharedConnectionRefCount = 0;
};

PluginState& Plugin();

// The library entry point: remembers the module handle, whatever the reason. Nothing else.
void LibraryEntry(HMODULE module, uint32_t reason, void* reserved);

// SQLInitPhysicalDatabase: picks the resource instance (loading a language resource module
// when one fits the user's language) and clears the lending state.
void InitPhysicalDatabase();

// SQLTermPhysicalDatabase: frees the language resource module and clears the lending state.
void TermPhysicalDatabase();

// Loads string `id` of the resource instance into `buffer` (cut to bufferMax - 1 characters
// and terminated); returns its length, 0 (and the empty string) when it does not exist.
int LoadPluginString(unsigned id, char* buffer, int bufferMax);

}  // namespace tamarind

#endif  // TAMARIND_PLUGIN_PLUGIN_STATE_H_
