// Runs a test with the plug-in's process-wide state as after an init without a language
// module: strings and dialogs come from the resources linked into the plug-in. The previous
// state comes back at the end of the scope.
#ifndef TAMARIND_TESTS_SUPPORT_PLUGIN_SCOPE_H_
#define TAMARIND_TESTS_SUPPORT_PLUGIN_SCOPE_H_

#include "platform/posix/automation.h"
#include "odbc/logon.h"
#include "resources/resource_instance.h"
#include "platform/posix/resource_table.h"

namespace tamarind::testing {

class BuiltInPluginScope {
 public:
  BuiltInPluginScope() : savedResources_(Resources()), savedLending_(LentConnection()) {
    static const int anchor = 0;
    Resources() = ResourceState();
    LentConnection() = ConnectionLending();
    Resources().pluginModule =
        platform::posix::ModuleOfAddress(&anchor, &resources::kBuiltinResources);
    Resources().resourceInstance = Resources().pluginModule;
  }
  ~BuiltInPluginScope() {
    Resources() = savedResources_;
    LentConnection() = savedLending_;
  }
  BuiltInPluginScope(const BuiltInPluginScope&) = delete;
  BuiltInPluginScope& operator=(const BuiltInPluginScope&) = delete;

 private:
  ResourceState savedResources_;
  ConnectionLending savedLending_;
};

}  // namespace tamarind::testing

#endif  // TAMARIND_TESTS_SUPPORT_PLUGIN_SCOPE_H_
