// Text services for the Linux "ANSI code page", which is UTF-8. A character is one well-formed
// UTF-8 sequence; any byte that does not start one (a stray continuation byte, an overlong
// form, a surrogate, a sequence cut short) is a character of its own, so that walking a text
// always advances and never steps over a terminator.
#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace tamarind::platform {
namespace {

// Decodes the sequence at `text`; returns its length in bytes (1 to 4) and the code point, or
// 0 when the bytes there are not a well-formed sequence (or `text` is at its terminator).
int DecodeUtf8(const unsigned char* text, uint32_t& codePoint) {
  unsigned char lead = text[0];
  if (lead == 0) return 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  int length;
  uint32_t value;
  uint32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;  // continuation byte, C0/C1 (always overlong) or beyond U+10FFFF
  }
  for (int i = 1; i < length; ++i) {
    // A terminator is not a continuation byte, so a cut sequence stops here.
    if ((text[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (text[i] & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  codePoint = value;
  return length;
}

// A UTF-8 locale for classifying non-ASCII characters, made once for the process; null when
// the system has none (characters beyond ASCII are then not letters).
class ClassifyingLocale {
 public:
  ClassifyingLocale() {
    locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (locale_ == static_cast<locale_t>(0)) {
      locale_ = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
    }
  }
  ~ClassifyingLocale() {
    if (locale_ != static_cast<locale_t>(0)) freelocale(locale_);
  }
  ClassifyingLocale(const ClassifyingLocale&) = delete;
  ClassifyingLocale& operator=(const ClassifyingLocale&) = delete;

  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

}  // namespace

BOOL OemToCharA(LPCSTR source, LPSTR destination) {
  if (source == nullptr || destination == nullptr) return 0;
  if (source != destination) std::memmove(destination, source, std::strlen(source) + 1);
  return 1;
}

LPSTR CharNextA(LPCSTR text) {
  if (text == nullptr) return nullptr;
  if (*text == '\0') return const_cast<LPSTR>(text);
  uint32_t codePoint;
  int length = DecodeUtf8(reinterpret_cast<const unsigned char*>(text), codePoint);
  return const_cast<LPSTR>(text + (length > 0 ? length : 1));
}

bool IsAlphaNumericAt(const char* text) {
  if (text == nullptr) return false;
  uint32_t codePoint;
  if (DecodeUtf8(reinterpret_cast<const unsigned char*>(text), codePoint) == 0) return false;
  if (codePoint < 0x80) {
    return (codePoint >= 'A' && codePoint <= 'Z') || (codePoint >= 'a' && codePoint <= 'z') ||
           (codePoint >= '0' && codePoint <= '9');
  }
  static const ClassifyingLocale locale;
  if (locale.get() == static_cast<locale_t>(0)) return false;
  return iswalnum_l(static_cast<wint_t>(codePoint), locale.get()) != 0;
}

}  // namespace tamarind::platform
