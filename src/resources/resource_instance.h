// Where the plug-in's strings and dialogs come from: the plug-in's own module,
// or the language resource module chosen at init. The host calls the plug-in
// from one thread, one call at a time, so nothing here is locked.
#ifndef TAMARIND_RESOURCES_RESOURCE_INSTANCE_H_
#define TAMARIND_RESOURCES_RESOURCE_INSTANCE_H_

#include "platform/platform.h"

namespace tamarind {

struct ResourceState {
  // The plug-in library's own module, stored by the library entry point on
  // every call.
  HMODULE pluginModule = nullptr;
  // Where every string and dialog is loaded from: the language resource module
  // when one is loaded, otherwise pluginModule. Chosen by
  // SelectResourceInstance.
  HINSTANCE resourceInstance = nullptr;
  // The loaded language resource module, owned; freed by FreeResourceInstance.
  HMODULE resourceModule = nullptr;
};

// The process-wide resource state.
ResourceState &Resources();

// Picks the resource instance: the language resource module when one fits the
// user's language (loading it once), otherwise the plug-in's own module.
void SelectResourceInstance();

// Frees the language resource module; until the next SelectResourceInstance
// strings come from the plug-in itself.
void FreeResourceInstance();

// Loads string `id` of the resource instance into `buffer` (cut to bufferMax -
// 1 characters and terminated); returns its length, 0 (and the empty string)
// when it does not exist.
int LoadPluginString(unsigned id, char *buffer, int bufferMax);

}  // namespace tamarind

#endif  // TAMARIND_RESOURCES_RESOURCE_INSTANCE_H_
