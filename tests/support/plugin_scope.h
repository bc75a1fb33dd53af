// Runs a test with the plug-in's process-wide state as after an init without a language
// module: strings and dialogs come from the resources linked into the plug-in. The previous
// state comes back at the end of the scope.
#ifndef TAMARIND_TESTS_SUPPORT_PLUGIN_SCOPE_H_
#define TAMARIND_TESTS_SUPPORT_PLUGIN_SCOPE_H_

#include "platform/posix/automation.h"
#include "plugin/plugin_state.h"
#include "resources/resource_table.h"

namespace tamarind::testing {

class BuiltInPluginScope {
 public:
  BuiltInPluginScope() : saved_(Plugin()) {
    static const int anchor = 0;
    Plugin() = PluginState();
    Plugin().pluginModule =
        platform::posix::ModuleOfAddress(&anchor, &resources::kBuiltinResources);
    Plugin().resourceInstance = Plugin().pluginModule;
  }
  ~BuiltInPluginScope() { Plugin() = saved_; }
  BuiltInPluginScope(const BuiltInPluginScope&) = delete;
  BuiltInPluginScope& operator=(const BuiltInPluginScope&) = delete;

 private:
  PluginState saved_;
};

}  // namespace tamarind::testing

#endif  // TAMARIND_TESTS_SUPPORT_PLUGIN_SCOPE_H_
