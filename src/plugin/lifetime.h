// The start and end of the plug-in's use: the library entry point and the bodies of
// SQLInitPhysicalDatabase and SQLTermPhysicalDatabase.
#ifndef TAMARIND_PLUGIN_LIFETIME_H_
#define TAMARIND_PLUGIN_LIFETIME_H_

#include <cstdint>

#include "platform/platform.h"

namespace tamarind {

// The library entry point: remembers the module handle, whatever the reason. Nothing else.
void LibraryEntry(HMODULE module, uint32_t reason, void* reserved);

// SQLInitPhysicalDatabase: picks the resource instance (loading a language resource module
// when one fits the user's language) and clears the connection-lending state.
void InitPhysicalDatabase();

// SQLTermPhysicalDatabase: frees the language resource module and clears the
// connection-lending state.
void TermPhysicalDatabase();

}  // namespace tamarind

#endif  // TAMARIND_PLUGIN_LIFETIME_H_
