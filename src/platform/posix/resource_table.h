// The shape in which string tables and dialog templates are compiled into a module on Linux:
// the plug-in's built-in resources and every language resource module carry one
// ResourceTable. On Windows the same sources become a resource script (tamarind_odbc.rc).
#ifndef TAMARIND_PLATFORM_POSIX_RESOURCE_TABLE_H_
#define TAMARIND_PLATFORM_POSIX_RESOURCE_TABLE_H_

#include <cstddef>
#include <cstdint>

namespace tamarind::resources {

struct StringResource {
  uint16_t id;
  const char* text;
};

// One control of a dialog template, as a Windows CONTROL statement gives it. Positions and
// sizes are dialog units.
struct DialogControl {
  const char* text;
  int id;  // -1 for controls without an id (static texts, frames)
  const char* className;  // "BUTTON", "EDIT", "STATIC" or "LISTBOX"
  uint32_t style;
  int16_t x, y, cx, cy;
};

struct DialogTemplate {
  const char* name;
  uint32_t style;
  int16_t x, y, cx, cy;
  const char* caption;
  int16_t fontSize;
  const char* fontName;
  const DialogControl* controls;
  size_t controlCount;
};

struct ResourceTable {
  const StringResource* strings;  // ascending ids
  size_t stringCount;
  const DialogTemplate* dialogs;
  size_t dialogCount;
};

// The plug-in's own resources, linked into it.
extern const ResourceTable kBuiltinResources;

// Lookups; null when there is no such resource.
const char* FindString(const ResourceTable& table, unsigned id);
const DialogTemplate* FindDialog(const ResourceTable& table, const char* name);

}  // namespace tamarind::resources

// The symbol under which a language resource module exports its table (Linux only; on
// Windows the table is the module's resource section).
#define TAMARIND_RESOURCE_TABLE_SYMBOL "TamarindResourceTable"

#endif  // TAMARIND_PLATFORM_POSIX_RESOURCE_TABLE_H_
