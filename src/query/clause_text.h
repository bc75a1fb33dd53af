// ClauseText: the one writer of every clause builder's two passes. A builder runs the same
// code in both: in the measuring pass (no buffer) each Append adds its length; in the
// writing pass it appends to a buffer sized from the measuring pass. Because both passes
// take the same path the measured length is exact, except where a builder deliberately adds
// the longest of several alternatives with Reserve, so it is never too small.
//
// Lengths are 32-bit (size_t): a clause may be longer than 65,535 bytes.
#ifndef TAMARIND_QUERY_CLAUSE_TEXT_H_
#define TAMARIND_QUERY_CLAUSE_TEXT_H_

#include <cstddef>

namespace tamarind {

class ClauseText {
 public:
  // The measuring pass: nothing is written, length() is what would be.
  ClauseText() = default;
  // The writing pass: appends after the current text of `buffer` (`capacity` bytes holding a
  // terminated text). The text is never written beyond the buffer: an Append that does not
  // fit is cut and Overflowed() becomes true, which means the measuring pass was wrong.
  ClauseText(char* buffer, size_t capacity);

  bool Measuring() const { return buffer_ == nullptr; }

  void Append(const char* text);
  void Append(const char* text, size_t length);
  void Append(char c) { Append(&c, 1); }
  // Measuring pass only: adds `length` (room for the longest of several alternatives, or for
  // text whose exact form is known only while writing). Writing pass: nothing.
  void Reserve(size_t length);

  // Measured length, or the length of the whole text in the buffer.
  size_t Length() const { return length_; }
  char* Buffer() const { return buffer_; }
  // The written text ends with `tail`.
  bool EndsWith(const char* tail) const;
  bool Overflowed() const { return overflowed_; }

 private:
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t length_ = 0;
  bool overflowed_ = false;
};

}  // namespace tamarind

#endif  // TAMARIND_QUERY_CLAUSE_TEXT_H_
