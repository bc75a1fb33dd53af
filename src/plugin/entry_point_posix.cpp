// The library entry point of the Linux build. A shared object has no DllMain: a constructor
// runs when the library is loaded and hands the plug-in its own module handle, whose
// resources are the ones linked into it.
#include "plugin/lifetime.h"
#include "platform/posix/automation.h"
#include "platform/posix/resource_table.h"

namespace {

constexpr uint32_t kProcessAttach = 1;

__attribute__((constructor)) void OnLibraryLoad() {
  static const int anchor = 0;
  tamarind::LibraryEntry(
      tamarind::platform::posix::ModuleOfAddress(&anchor, &tamarind::resources::kBuiltinResources),
      kProcessAttach, nullptr);
}

}  // namespace
