/*
 * Keeps one process-wide choice of module for string loads: selecting sets it, freeing points it
 * back at the plug-in's module, and each lookup reads it.
 */
#include "resources/resource_instance.h"

#include "resources/resource_module.h"

namespace tamarind {

ResourceState &Resources() {
  static ResourceState state;
  return state;
}

void SelectResourceInstance() {
  ResourceState &resources = Resources();
  resources.resourceInstance =
      LoadResourceModule(resources.pluginModule, kResourceModulePrefix, &resources.resourceModule);
}

void FreeResourceInstance() {
  ResourceState &resources = Resources();
  if (resources.resourceModule != nullptr) {
    platform::FreeLibrary(resources.resourceModule);
    // LoadResourceModule returns a non-null slot as is, so a stale handle here would stop the next
    // selection from loading again.
    resources.resourceModule = nullptr;
  }
  // Strings must not come from the freed module: until the next init they come
  // from the plug-in itself.
  resources.resourceInstance = resources.pluginModule;
}

int LoadPluginString(unsigned id, char *buffer, int bufferMax) {
  const ResourceState &resources = Resources();
  // Before the first selection resourceInstance is still null.
  HINSTANCE instance =
      resources.resourceInstance != nullptr ? resources.resourceInstance : resources.pluginModule;
  int length = platform::LoadStringA(instance, id, buffer, bufferMax);
  // A failed load, even a negative result, becomes length 0 with an empty string.
  if (length <= 0 && bufferMax > 0) {
    buffer[0] = '\0';
    length = 0;
  }
  return length;
}

}  // namespace tamarind
