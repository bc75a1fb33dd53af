#include <cstdint>

#include "platform/posix/resource_table.h"

namespace tamarind::resources {
namespace {

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Resource names compare like Windows compares them: ASCII letters without regard to case,
// every other byte exactly.
bool SameResourceName(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (FoldAscii(*a) != FoldAscii(*b)) return false;
  }
  return *a == *b;
}

}  // namespace

// Tables are short (a few hundred strings at most) and looked up when a message is shown, so
// a linear scan costs nothing; it also stays right if a table is ever written out of order,
// where a binary search would silently miss strings.
const char* FindString(const ResourceTable& table, unsigned id) {
  if (table.strings == nullptr || id > UINT16_MAX) return nullptr;
  for (size_t i = 0; i < table.stringCount; ++i) {
    if (table.strings[i].id == id) return table.strings[i].text;
  }
  return nullptr;
}

const DialogTemplate* FindDialog(const ResourceTable& table, const char* name) {
  // A "name" below 0x10000 is an integer resource id (MAKEINTRESOURCE), not a pointer; the
  // templates are all named, so such a name finds nothing and is never dereferenced.
  if (table.dialogs == nullptr || reinterpret_cast<uintptr_t>(name) <= UINT16_MAX) {
    return nullptr;
  }
  for (size_t i = 0; i < table.dialogCount; ++i) {
    const DialogTemplate& dialog = table.dialogs[i];
    if (dialog.name != nullptr && SameResourceName(dialog.name, name)) return &dialog;
  }
  return nullptr;
}

}  // namespace tamarind::resources
