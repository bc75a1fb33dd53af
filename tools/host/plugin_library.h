// The reference host's view of the plug-in: the library loaded by file name and its exports
// resolved by name, as the real host does it. An export the library does not offer stays
// null.
#ifndef TAMARIND_TOOLS_HOST_PLUGIN_LIBRARY_H_
#define TAMARIND_TOOLS_HOST_PLUGIN_LIBRARY_H_

#include <string>

#include "tamarind/host_records.h"

namespace tamarind::host {

class PluginLibrary {
 public:
  // Loads the library at `path`; Loaded() tells whether it worked, Error() why not.
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

  // One pointer per export of the host interface, null when absent.
#define TAMARIND_EXPORT_POINTER(name, slots, params) name##Fn name = nullptr;
  TAMARIND_HOST_EXPORTS(TAMARIND_EXPORT_POINTER)
#undef TAMARIND_EXPORT_POINTER

 private:
  std::string path_;
  std::string error_;
  void* handle_ = nullptr;
};

// The plug-in's file next to the host program, for when no library is named.
std::string DefaultPluginPath(const char* argv0);

}  // namespace tamarind::host

#endif  // TAMARIND_TOOLS_HOST_PLUGIN_LIBRARY_H_
