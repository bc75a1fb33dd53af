// Expands the string table and the dialog templates into a ResourceTable named
// TAMARIND_RESOURCE_TABLE_NAME. Included by exactly one source per module: the plug-in's
// built-in resources and each language resource module. Before including it, define
// TAMARIND_STRINGS_FILE (the string table to use) and TAMARIND_RESOURCE_TABLE_NAME;
// TAMARIND_DIALOGS_FILE names the dialog templates (default: the plug-in's own).
//
// The file has no include guard on purpose.

#include <iterator>

#include "platform/platform.h"
#include "platform/posix/resource_table.h"

#ifndef TAMARIND_DIALOGS_FILE
#define TAMARIND_DIALOGS_FILE "resources/dialogs.inc"
#endif

namespace {

using tamarind::resources::DialogControl;
using tamarind::resources::DialogTemplate;
using tamarind::resources::StringResource;

constexpr StringResource kStrings[] = {
#define TAMARIND_STRING(id, text) {id, text},
#include TAMARIND_STRINGS_FILE
#undef TAMARIND_STRING
};

// One control array per dialog...
#define TAMARIND_DIALOG(name, x, y, cx, cy, style, caption, fontSize, fontName) \
  constexpr DialogControl k##name##Controls[] = {
#define TAMARIND_CONTROL(text, id, className, style, x, y, cx, cy) \
  {text, id, className, static_cast<uint32_t>(style), x, y, cx, cy},
#define TAMARIND_DIALOG_END() };
#include TAMARIND_DIALOGS_FILE
#undef TAMARIND_DIALOG
#undef TAMARIND_CONTROL
#undef TAMARIND_DIALOG_END

// ...and the templates that name them.
constexpr DialogTemplate kDialogs[] = {
#define TAMARIND_DIALOG(name, x, y, cx, cy, style, caption, fontSize, fontName)              \
  {#name, static_cast<uint32_t>(style), x, y, cx, cy, caption, fontSize, fontName,          \
   k##name##Controls, std::size(k##name##Controls)},
#define TAMARIND_CONTROL(text, id, className, style, x, y, cx, cy)
#define TAMARIND_DIALOG_END()
#include TAMARIND_DIALOGS_FILE
#undef TAMARIND_DIALOG
#undef TAMARIND_CONTROL
#undef TAMARIND_DIALOG_END
};

}  // namespace

namespace {

// String lookups search by id; the table must stay in ascending order.
constexpr bool StringsAscending() {
  for (size_t i = 1; i < std::size(kStrings); ++i) {
    if (kStrings[i - 1].id >= kStrings[i].id) return false;
  }
  return true;
}
static_assert(StringsAscending(), "string table ids must ascend");

}  // namespace
