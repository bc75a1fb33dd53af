// The language resource module: a library named "QRX4OD" + two-letter language code + ".dll"
// next to the plug-in's own file, which holds the plug-in's strings and dialogs in the
// Windows user's language. Every failure is silent and leaves the built-in resources.
#ifndef TAMARIND_RESOURCES_RESOURCE_MODULE_H_
#define TAMARIND_RESOURCES_RESOURCE_MODULE_H_

#include <cstdint>

#include "platform/platform.h"

namespace tamarind {

constexpr char kResourceModulePrefix[] = "QRX4OD";

// The only version of resource module the plug-in accepts (GetResDllVersion's answer).
constexpr uint32_t kResourceModuleVersion = 0x03000000;

// Returns the module to load resources from. When the slot already holds a module, that
// module. Otherwise looks for prefix + language + ".dll" in the directory of
// `pluginModule`'s file; when it loads and reports the expected version it is stored in the
// slot (owned by the caller from then on) and returned. In every other case the slot is
// null and `pluginModule` is returned.
HMODULE LoadResourceModule(HMODULE pluginModule, const char* prefix, HMODULE* slot);

// Loads the library at `path` without any system error box and checks its version; returns
// null (having freed it) when it does not load, lacks GetResDllVersion or reports another
// version.
HMODULE LoadVerifiedModule(const char* path);

// Reads [intl] sLanguage of the user profile into `buffer` (257 bytes); true when it is not
// empty.
bool ReadLanguageSetting(char* buffer);

// Splits a path into drive ("C:" or empty), directory (up to and including the last '\' or
// '/'), base name and extension (from the last '.' after the directory). Each output may be
// null; each given one has room for kPathPartSize bytes and receives its part, cut to fit.
// Multi-byte characters are stepped over whole and never taken as separators.
constexpr int kPathPartSize = 256;
void SplitPath(const char* path, char* drive, char* directory, char* baseName, char* extension);

// Joins the parts into `path` (pathSize bytes): drive, directory (with a separator added when
// it lacks one), base name and extension (with a '.' added when it lacks one).
void MakePath(char* path, int pathSize, const char* drive, const char* directory,
              const char* baseName, const char* extension);

}  // namespace tamarind

#endif  // TAMARIND_RESOURCES_RESOURCE_MODULE_H_
