/*
 * Collects clause pieces in a caller's buffer or, without one, only sums their lengths; length_ is
 * the running position in both modes.
 */
#include "query/clause_text.h"

#include <cstring>

namespace tamarind {

ClauseText::ClauseText(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {
  if (buffer_ == nullptr || capacity_ == 0) {
    buffer_ = nullptr;
    // Null with capacity 0 is plain measuring; half a buffer also measures, but flagged.
    overflowed_ = capacity != 0 || buffer != nullptr;
    return;
  }
  const void* end = std::memchr(buffer_, '\0', capacity_);
  length_ = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - buffer_)
                           : capacity_ - 1;
  buffer_[length_] = '\0';
}

void ClauseText::Append(const char* text) {
  if (text != nullptr) Append(text, std::strlen(text));
}

void ClauseText::Append(const char* text, size_t length) {
  if (buffer_ == nullptr) {
    length_ += length;
    return;
  }
  // Cannot wrap, as length_ stays at most capacity_ - 1: capacity 8 holding 5 leaves room for 2.
  size_t room = capacity_ - 1 - length_;
  if (length > room) {
    length = room;
    overflowed_ = true;
  }
  std::memcpy(buffer_ + length_, text, length);
  length_ += length;
  buffer_[length_] = '\0';
}

void ClauseText::Reserve(size_t length) {
  if (buffer_ == nullptr) length_ += length;
}

bool ClauseText::EndsWith(const char* tail) const {
  size_t tailLength = std::strlen(tail);
  // The length test keeps the compare from starting before the buffer.
  return buffer_ != nullptr && length_ >= tailLength &&
         std::memcmp(buffer_ + length_ - tailLength, tail, tailLength) == 0;
}

}  // namespace tamarind
