// wsprintf's subset. Conversion: '%' [flags] [width] ['.' precision] [size] type, where
//   flags      '-' left-aligns, '0' fills numbers with zeros up to the width (ignored with
//              '-'), '#' puts 0x / 0X before hexadecimal numbers (also before 0, as Windows);
//   precision  for %s the most characters taken from the argument, for numbers the fewest
//              digits (0 is still printed as "0" with a precision of 0, as Windows does);
//   size       'l' (32 bits, as every integer already is) or 'h' (16 bits: the argument is
//              cut to a short / unsigned short);
//   type       c d i u x X s; "%%" is a '%'; any other character is written as it stands
//              (the flags and width before it are dropped), without taking an argument.
// Integers are always read as 32-bit values (Windows' int and long), whatever the size of
// long on the building system.
//
// Windows documents 1024 bytes as the largest buffer wsprintf fills, so callers size their
// buffers by it: at most 1023 characters are written and then the terminator, never more
// than those 1024 bytes.
#include "platform/posix/wsprintf.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace tamarind::platform {
namespace {

constexpr int kBufferBytes = 1024;  // terminator included
constexpr int kMaxCharacters = kBufferBytes - 1;
constexpr int kMaxField = kBufferBytes;  // widths and precisions beyond this change nothing

class Output {
 public:
  explicit Output(char* buffer) : buffer_(buffer) {}

  void Put(char c) {
    if (length_ < kMaxCharacters) buffer_[length_++] = c;
  }
  void Put(const char* text, int count) {
    for (int i = 0; i < count; ++i) Put(text[i]);
  }
  void Repeat(char c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  bool Full() const { return length_ >= kMaxCharacters; }
  int Finish() {
    buffer_[length_] = '\0';
    return length_;
  }

 private:
  char* buffer_;
  int length_ = 0;
};

struct Conversion {
  bool leftAlign = false;
  bool zeroFill = false;
  bool hexPrefix = false;
  int width = 0;
  int precision = -1;  // -1: none given
  char size = 0;       // 0, 'l' or 'h'
};

int ReadNumber(const char*& format) {
  int value = 0;
  while (*format >= '0' && *format <= '9') {
    if (value < kMaxField) value = value * 10 + (*format - '0');
    ++format;
  }
  return value < kMaxField ? value : kMaxField;
}

// Writes `body` (count bytes) padded with blanks to the field width.
void PutField(Output& out, const Conversion& conversion, const char* body, int count) {
  int padding = conversion.width > count ? conversion.width - count : 0;
  if (!conversion.leftAlign) out.Repeat(' ', padding);
  out.Put(body, count);
  if (conversion.leftAlign) out.Repeat(' ', padding);
}

void PutInteger(Output& out, const Conversion& conversion, uint32_t magnitude, bool negative, unsigned base,
                bool upper) {
  const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[16];
  int digitCount = 0;
  do {
    digits[digitCount++] = digitSet[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);

  const char* prefix = negative ? "-" : (conversion.hexPrefix && base == 16 ? (upper ? "0X" : "0x") : "");
  int prefixLength = static_cast<int>(std::strlen(prefix));
  int zeros = conversion.precision > digitCount ? conversion.precision - digitCount : 0;
  if (conversion.zeroFill && !conversion.leftAlign && conversion.width > prefixLength + zeros + digitCount) {
    zeros = conversion.width - prefixLength - digitCount;
  }
  int count = prefixLength + zeros + digitCount;
  int padding = conversion.width > count ? conversion.width - count : 0;
  if (!conversion.leftAlign) out.Repeat(' ', padding);
  out.Put(prefix, prefixLength);
  out.Repeat('0', zeros);
  for (int i = digitCount - 1; i >= 0; --i) out.Put(digits[i]);
  if (conversion.leftAlign) out.Repeat(' ', padding);
}

}  // namespace

int wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments) {
  if (buffer == nullptr) return 0;
  Output out(buffer);
  if (format == nullptr) return out.Finish();
  while (*format != '\0' && !out.Full()) {
    if (*format != '%') {
      out.Put(*format++);
      continue;
    }
    ++format;
    if (*format == '%') {
      out.Put(*format++);
      continue;
    }
    Conversion conversion;
    for (;; ++format) {
      if (*format == '-') {
        conversion.leftAlign = true;
      } else if (*format == '0') {
        conversion.zeroFill = true;
      } else if (*format == '#') {
        conversion.hexPrefix = true;
      } else {
        break;
      }
    }
    conversion.width = ReadNumber(format);
    if (*format == '.') {
      ++format;
      conversion.precision = ReadNumber(format);
    }
    if (*format == 'l' || *format == 'h') conversion.size = *format++;

    char type = *format;
    if (type == '\0') break;  // a conversion cut off by the end of the format
    ++format;
    switch (type) {
      case 'c': {
        // A NUL character is written like any other, as Windows does.
        char c = static_cast<char>(va_arg(arguments, int));
        PutField(out, conversion, &c, 1);
        break;
      }
      case 's': {
        const char* text = va_arg(arguments, const char*);
        if (text == nullptr) text = "(null)";
        size_t limit = conversion.precision >= 0 ? static_cast<size_t>(conversion.precision) : kMaxField;
        int count = static_cast<int>(strnlen(text, limit));
        PutField(out, conversion, text, count);
        break;
      }
      case 'd':
      case 'i': {
        int32_t value = va_arg(arguments, int32_t);
        if (conversion.size == 'h') value = static_cast<int16_t>(value);
        uint32_t magnitude =
            value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        PutInteger(out, conversion, magnitude, value < 0, 10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        uint32_t value = va_arg(arguments, uint32_t);
        if (conversion.size == 'h') value = static_cast<uint16_t>(value);
        PutInteger(out, conversion, value, false, type == 'u' ? 10 : 16, type == 'X');
        break;
      }
      default:
        out.Put(type);
        break;
    }
  }
  return out.Finish();
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int written = wvsprintfA(buffer, format, arguments);
  va_end(arguments);
  return written;
}

}  // namespace tamarind::platform
