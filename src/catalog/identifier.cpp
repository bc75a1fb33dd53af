#include "catalog/identifier.h"

#include "platform/platform.h"
#include "resources/resource_instance.h"
#include "resources/string_ids.h"

namespace tamarind {

void SanitizeIdentifier(char* text) {
  if (text == nullptr || text[0] == '\0') return;
  char replacement[2] = "_";
  char loaded[2];
  if (LoadPluginString(kReplacementCharacter, loaded, sizeof loaded) > 0) {
    replacement[0] = loaded[0];
  }
  // A multi-byte character that is replaced becomes one byte, so the text is rewritten
  // from the front; the write position never passes the read position.
  char* write = text;
  const char* read = text;
  while (*read != '\0') {
    const char* next = platform::CharNextA(read);
    if (next == read) break;
    bool keep = (read == text && *read == '#') || platform::IsAlphaNumericAt(read);
    if (keep) {
      while (read < next) *write++ = *read++;
    } else {
      *write++ = replacement[0];
      read = next;
    }
  }
  *write = '\0';
  if (text[0] == replacement[0] && text[0] != '#') text[0] = 'A';
}

}  // namespace tamarind
