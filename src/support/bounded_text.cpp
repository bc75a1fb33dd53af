#include "support/bounded_text.h"

#include <cstring>

namespace tamarind {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes a UTF-8 sequence takes, by its first byte; 0 for a byte that starts none.
size_t SequenceLength(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  if (byte < 0x80) return 1;
  if (byte >= 0xC2 && byte <= 0xDF) return 2;
  if (byte >= 0xE0 && byte <= 0xEF) return 3;
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  return 0;
}

// Where a cut of `text` after `cut` bytes falls when it may not split a character: `cut`
// itself, unless the byte at `cut` continues a UTF-8 sequence that starts in the kept part;
// then the start of that sequence. Bytes that form no sequence count one by one.
size_t WholeCharacterCut(const char* text, size_t cut) {
  if (!IsContinuationByte(text[cut])) return cut;
  // A sequence is at most 4 bytes: its first byte lies at most 3 before the byte at `cut`.
  for (size_t back = 1; back <= 3 && back <= cut; ++back) {
    char c = text[cut - back];
    if (IsContinuationByte(c)) continue;
    return SequenceLength(c) > back ? cut - back : cut;
  }
  return cut;
}

}  // namespace

size_t CopyBoundedText(char* destination, size_t size, const char* source) {
  if (size == 0) return 0;
  return CopyBoundedText(destination, size, source, BoundedLength(source, size - 1));
}

size_t CopyWholeCharacters(char* destination, size_t size, const char* source) {
  if (size == 0) return 0;
  size_t length = BoundedLength(source, size - 1);
  if (length == size - 1) length = WholeCharacterCut(source, length);
  return CopyBoundedText(destination, size, source, length);
}

}  // namespace tamarind
