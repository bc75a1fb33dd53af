/*
 * Builds the host's array of join options from string resources, whose count and codes are parsed
 * from text, and later releases those entries.
 */
#include "query/join_options.h"

#include "resources/resource_instance.h"
#include "support/memory.h"
#include "support/text_number.h"
#include "resources/string_ids.h"

namespace tamarind {
namespace {

constexpr int kStringLimit = 255;  // the description field's size, terminator included

int32_t LoadNumberString(unsigned id) {
  char text[kStringLimit];
  LoadPluginString(id, text, sizeof text);
  return TextToInteger(text);
}

}  // namespace

void FetchJoinOptionInfo(JoinOptionEntry** entries, uint16_t* count) {
  if (count == nullptr) return;
  *count = 0;
  // The count is already 0 here, so a null array never leaves the host a stale count.
  if (entries == nullptr) return;
  int32_t offered = LoadNumberString(kJoinOptionCountString);
  if (offered < 0) offered = 0;
  // Must precede the narrowing to 16 bits: 70000 becomes 100 here, where the cast alone would give
  // 4464.
  if (offered > kMaxJoinOptions) offered = kMaxJoinOptions;
  *count = static_cast<uint16_t>(offered);
  for (uint16_t i = 0; i < *count; ++i) {
    auto* entry = static_cast<JoinOptionEntry*>(AllocateZeroed(sizeof(JoinOptionEntry)));
    entries[i] = entry;
    if (entry == nullptr) continue;
    entry->joinType = static_cast<int16_t>(LoadNumberString(kJoinOptionCodeStrings + i));
    LoadPluginString(kJoinOptionDescriptionStrings + i, entry->description, kStringLimit);
  }
}

// Releases the entries only; the array itself stays with the caller.
void FreeJoinOptionInfo(JoinOptionEntry** entries, uint16_t count) {
  if (entries == nullptr) return;
  for (uint16_t i = 0; i < count; ++i) {
    Release(entries[i]);
    entries[i] = nullptr;
  }
}

}  // namespace tamarind
