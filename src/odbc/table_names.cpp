#include "odbc/table_names.h"

#include <cstring>
#include <initializer_list>

#include "support/bounded_text.h"
#include "support/memory.h"

namespace tamarind {
namespace {

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// The last match of `separator` in `text`, searching from the left again after the end of
// each match, so matches never overlap ("..." holds one match of "..", at its start). Null
// when there is none or the separator is empty.
char* FindLastSeparator(char* text, const char* separator) {
  size_t length = std::strlen(separator);
  if (length == 0) return nullptr;
  char* last = nullptr;
  for (char* match = std::strstr(text, separator); match != nullptr;
       match = std::strstr(match + length, separator)) {
    last = match;
  }
  return last;
}

// Pointers into the working text, which the split has cut with terminators; null for a part
// the rules did not find. The name is never null.
struct SplitParts {
  const char* name = nullptr;
  const char* owner = nullptr;
  const char* qualifier = nullptr;
};

// The four splitting cases of the header comment, applied to `work` in place.
SplitParts SplitWorkingText(char* work, bool ownerUsable, bool qualifierUsable, bool qualifierAtEnd,
                            const char* separator) {
  SplitParts parts;
  size_t separatorLength = std::strlen(separator);
  char* rest = work;
  if (qualifierUsable && qualifierAtEnd) {
    if (char* found = FindLastSeparator(work, separator)) {
      parts.qualifier = found + separatorLength;
      *found = '\0';
    }
    char* dot = ownerUsable ? std::strrchr(work, '.') : nullptr;
    if (dot != nullptr) {
      parts.owner = work;
      *dot = '\0';
      rest = dot + 1;
    }
    parts.name = rest;
  } else if (qualifierUsable && ownerUsable) {
    char* dot = std::strrchr(work, '.');
    if (dot != nullptr) {
      parts.name = dot + 1;
      *dot = '\0';
    }
    if (char* found = FindLastSeparator(work, separator)) {
      parts.qualifier = work;
      *found = '\0';
      rest = found + separatorLength;
    }
    if (dot != nullptr) {
      parts.owner = rest;
    } else {
      parts.name = rest;
    }
  } else if (qualifierUsable) {
    if (char* found = FindLastSeparator(work, separator)) {
      parts.qualifier = work;
      *found = '\0';
      rest = found + separatorLength;
    }
    parts.name = rest;
  } else {
    char* dot = ownerUsable ? std::strrchr(work, '.') : nullptr;
    if (dot != nullptr) {
      parts.owner = work;
      *dot = '\0';
      rest = dot + 1;
    }
    parts.name = rest;
  }
  return parts;
}

// Copies `part` into a buffer of kTableNamePartSize bytes, cut to fit; "" for an absent part.
void CopyPart(char* buffer, const char* part) {
  CopyBoundedText(buffer, kTableNamePartSize, part != nullptr ? part : "");
}

// Copies an optional part; false only when a present part cannot be copied.
bool DuplicatePart(const char* part, char** out) {
  if (part == nullptr) return true;
  *out = DuplicateText(part);
  return *out != nullptr;
}

bool EqualsIgnoringAsciiCase(const char* text, const char* lowerWord, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerWord[i]) return false;
  }
  return true;
}

// Appends to a bounded output, counting the full length even when the output is full or
// absent, so that measuring and writing run the same code.
class BoundedWriter {
 public:
  BoundedWriter(char* output, size_t size) : output_(size != 0 ? output : nullptr), size_(size) {}

  void Put(const char* text, size_t length) {
    if (output_ != nullptr && length_ < size_ - 1) {
      size_t room = size_ - 1 - length_;
      std::memcpy(output_ + length_, text, length < room ? length : room);
    }
    length_ += length;
  }
  void Put(const char* text) { Put(text, std::strlen(text)); }

  // Quote, the part with each occurrence of the quote doubled, quote.
  void PutQuoted(const char* part, const char* quote) {
    size_t quoteLength = std::strlen(quote);
    if (quoteLength == 0) {
      Put(part);
      return;
    }
    Put(quote, quoteLength);
    for (const char* match; (match = std::strstr(part, quote)) != nullptr;
         part = match + quoteLength) {
      Put(part, static_cast<size_t>(match + quoteLength - part));  // up to and with the quote
      Put(quote, quoteLength);                                     // and the quote again
    }
    Put(part);
    Put(quote, quoteLength);
  }

  // Terminates the output and returns the full length.
  size_t Finish() {
    if (output_ != nullptr) output_[length_ < size_ ? length_ : size_ - 1] = '\0';
    return length_;
  }

 private:
  char* output_;
  size_t size_;
  size_t length_ = 0;
};

}  // namespace

TableNameParts::TableNameParts(const char* fullName, int16_t ownerUsable, int16_t qualifierUsable,
                               int16_t qualifierAtEnd, const char* separator) {
  char* work = DuplicateText(OrEmpty(fullName));
  bool complete = work != nullptr;
  if (complete) {
    // A name in procedure form is cut at the parenthesis that closes the procedure name
    // before it is split, so that a '.' inside the parentheses splits cleanly (Proc(a.b)
    // with owner names gives owner "Proc(a" and name "b"). A qualifier that follows the
    // name (qualifier at the end: owner.Proc(name)@link) is kept.
    if (IsProcForm(work)) {
      if (char* close = std::strchr(std::strchr(work, '(') + 1, ')')) {
        char* kept = close + std::strlen(close);
        if (qualifierUsable != 0 && qualifierAtEnd != 0) {
          if (char* last = FindLastSeparator(close, OrEmpty(separator))) kept = last;
        }
        std::memmove(close, kept, std::strlen(kept) + 1);
      }
    }
    SplitParts parts = SplitWorkingText(work, ownerUsable != 0, qualifierUsable != 0,
                                        qualifierAtEnd != 0, OrEmpty(separator));
    complete = DuplicatePart(parts.qualifier, &qualifier_) && DuplicatePart(parts.owner, &owner_) &&
               SetName(parts.name);
  }
  tamarind::Release(work);
  if (!complete) {
    Release();
    errorFlag_ = 1;
    isProcedure_ = 0;
  }
}

bool TableNameParts::SetName(const char* text) {
  if (IsProcForm(text)) {
    isProcedure_ = 1;
    std::string_view procName = ExtractProcName(text);
    name_ = DuplicateText(procName.data(), procName.size());
  } else {
    name_ = DuplicateText(text);
  }
  return name_ != nullptr;
}

void TableNameParts::Release() {
  tamarind::Release(name_);
  tamarind::Release(qualifier_);
  tamarind::Release(owner_);
  name_ = nullptr;
  qualifier_ = nullptr;
  owner_ = nullptr;
}

bool IsProcForm(const char* text) {
  if (text == nullptr) return false;
  const char* paren = std::strchr(text, '(');
  if (paren == nullptr || paren - text < 4) return false;
  return EqualsIgnoringAsciiCase(paren - 4, "proc", 4);
}

std::string_view ExtractProcName(const char* text) {
  if (text == nullptr) return std::string_view("", 0);
  const char* open = std::strchr(text, '(');
  if (open == nullptr) return std::string_view(text + std::strlen(text), 0);
  const char* begin = open + 1;
  const char* close = std::strchr(begin, ')');
  return std::string_view(
      begin, close != nullptr ? static_cast<size_t>(close - begin) : std::strlen(begin));
}

bool SplitTableName(const char* fullName, char* name, char* owner, char* qualifier,
                    int16_t ownerUsable, int16_t qualifierUsable, int16_t qualifierAtEnd,
                    const char* separator) {
  SplitParts parts;
  char* work = DuplicateText(OrEmpty(fullName));
  if (work != nullptr) {
    parts = SplitWorkingText(work, ownerUsable != 0, qualifierUsable != 0, qualifierAtEnd != 0,
                             OrEmpty(separator));
  }
  CopyPart(name, parts.name);
  CopyPart(owner, parts.owner);
  CopyPart(qualifier, parts.qualifier);
  bool split = work != nullptr;
  Release(work);
  return split;
}

NamePartsFit CheckTableNameParts(const char* fullName, int16_t ownerUsable,
                                 int16_t qualifierUsable, int16_t qualifierAtEnd,
                                 const char* separator) {
  char* work = DuplicateText(OrEmpty(fullName));
  if (work == nullptr) return NamePartsFit::kNoMemory;
  SplitParts parts = SplitWorkingText(work, ownerUsable != 0, qualifierUsable != 0,
                                      qualifierAtEnd != 0, OrEmpty(separator));
  bool fits = true;
  for (const char* part : {parts.name, parts.owner, parts.qualifier}) {
    if (part != nullptr && std::strlen(part) > kTableNamePartSize - 1) fits = false;
  }
  Release(work);
  return fits ? NamePartsFit::kFit : NamePartsFit::kTooLong;
}

size_t ComposeQualifiedName(char* output, size_t outputSize, const char* quote,
                            const char* qualifier, const char* separator, int16_t qualifierAtEnd,
                            const char* owner, const char* name) {
  quote = OrEmpty(quote);
  qualifier = OrEmpty(qualifier);
  separator = OrEmpty(separator);
  owner = OrEmpty(owner);
  BoundedWriter writer(output, outputSize);
  if (qualifierAtEnd != 0) {
    if (*owner != '\0') {
      writer.PutQuoted(owner, quote);
      writer.Put(".", 1);
    }
    writer.PutQuoted(OrEmpty(name), quote);
    if (*qualifier != '\0') {
      writer.Put(separator);
      writer.PutQuoted(qualifier, quote);
    }
  } else {
    if (*qualifier != '\0') {
      writer.PutQuoted(qualifier, quote);
      writer.Put(separator);
    }
    if (*owner != '\0') {
      writer.PutQuoted(owner, quote);
      writer.Put(".", 1);
    }
    writer.PutQuoted(OrEmpty(name), quote);
  }
  return writer.Finish();
}

size_t AppendQualifiedName(char* destination, size_t destinationSize, const char* fullName,
                           const char* quote, int16_t ownerUsable, int16_t qualifierUsable,
                           int16_t qualifierAtEnd, const char* separator) {
  char name[kTableNamePartSize];
  char owner[kTableNamePartSize];
  char qualifier[kTableNamePartSize];
  if (!SplitTableName(fullName, name, owner, qualifier, ownerUsable, qualifierUsable,
                      qualifierAtEnd, separator)) {
    return kQualifiedNameFailed;
  }
  // The old text's length, never reading past the buffer even when it lacks a terminator.
  size_t existing = 0;
  if (destination != nullptr) {
    const void* end = std::memchr(destination, '\0', destinationSize);
    existing = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - destination)
                              : destinationSize;
  }
  char* tail = existing < destinationSize ? destination + existing : nullptr;
  return existing + ComposeQualifiedName(tail, tail != nullptr ? destinationSize - existing : 0,
                                         quote, qualifier, separator, qualifierAtEnd, owner, name);
}

int32_t QualifiedNameLengthEstimate(const char* name, const char* quote, int16_t ownerUsable,
                                    int16_t qualifierUsable) {
  uint64_t nameLength = std::strlen(OrEmpty(name));
  uint64_t quoteLength = std::strlen(OrEmpty(quote));
  uint64_t estimate = nameLength;
  if (quoteLength != 0) {
    uint64_t parts = 1 + (ownerUsable != 0 ? 1 : 0) + (qualifierUsable != 0 ? 1 : 0);
    estimate = 2 * nameLength + 2 * quoteLength * parts;
  }
  return estimate > INT32_MAX ? INT32_MAX : static_cast<int32_t>(estimate);
}

int16_t IsFilePath(const char* name) {
  if (name == nullptr) return 0;
  size_t length = std::strlen(name);
  if (length >= 3 && name[1] == ':' && name[2] == '\\') return 1;
  if (length > 3 && name[0] == '[' && name[length - 1] == ']' && name[2] == ':' &&
      name[3] == '\\') {
    return 1;
  }
  return 0;
}

void TrimLeadingBlanks(char* text) {
  if (text == nullptr || *text != ' ') return;
  size_t blanks = std::strspn(text, " ");
  std::memmove(text, text + blanks, std::strlen(text + blanks) + 1);
}

void TrimTrailingBlanks(char* text) {
  if (text == nullptr) return;
  for (size_t length = std::strlen(text); length > 0 && text[length - 1] == ' '; --length) {
    text[length - 1] = '\0';
  }
}

}  // namespace tamarind
