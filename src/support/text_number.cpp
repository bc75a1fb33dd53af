#include "support/text_number.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tamarind {
namespace {

// White space as the C library's isspace sees it in the "C" locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 10^0 to 10^22, each exact in a double.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t kExactLimit = UINT64_C(1) << 53;  // every integer below it is a double

// numerator / denominator, both exact doubles, rounded once to the nearest double. x87
// arithmetic rounds a quotient to its 64-bit significand first, and rounding that again to
// 53 bits can miss the nearest double; the precision control is set to 53 bits for the
// division, so it is rounded once, as SSE2 and std::from_chars round it.
double DivideOnce(double numerator, double denominator) {
#if defined(__i386__) && !defined(__SSE2_MATH__)
  double quotient;
  uint16_t saved;
  uint16_t precision53;
  __asm__ volatile(
      "fnstcw %[saved]\n\t"
      "movzwl %[saved], %%eax\n\t"
      "andl $0xFCFF, %%eax\n\t"
      "orl $0x0200, %%eax\n\t"
      "movw %%ax, %[precision53]\n\t"
      "fldcw %[precision53]\n\t"
      "fldl %[numerator]\n\t"
      "fdivl %[denominator]\n\t"
      "fstpl %[quotient]\n\t"
      "fldcw %[saved]"
      : [saved] "=m"(saved), [precision53] "=m"(precision53), [quotient] "=m"(quotient)
      : [numerator] "m"(numerator), [denominator] "m"(denominator)
      : "eax", "cc");
  return quotient;
#else
  return numerator / denominator;
#endif
}

}  // namespace

int32_t TextToInteger(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  int64_t value = 0;
  for (; IsDigit(*p); ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT64_C(0x80000000)) value = INT64_C(0x80000000);  // saturate, keep reading
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

double TextToNumber(const char* text) {
  if (text == nullptr) return 0.0;
  const char* p = text;
  while (IsSpace(*p)) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  const char* digitsStart = p;
  // The digits as an integer while there are at most 19 of them (below 2^64), and how many of
  // them follow the point.
  // The first 9 digits are gathered in 32 bits, the rest in 64 (cheaper on i386).
  size_t digits = 0;
  uint32_t high = 0;
  uint64_t mantissa = 0;
  uint32_t fractionDigits = 0;
  bool inFraction = false;
  for (;; ++p) {
    if (*p == '.' && !inFraction) {
      inFraction = true;
      continue;
    }
    if (!IsDigit(*p)) break;
    uint32_t digit = static_cast<uint32_t>(*p - '0');
    if (digits < 9) {
      high = high * 10 + digit;
      mantissa = high;
    } else {
      mantissa = mantissa * 10 + digit;
    }
    ++digits;
    if (inFraction) ++fractionDigits;
  }
  if (digits == 0) return 0.0;
  // Most decimal texts (a NUMERIC column's, such as 1234.56) have at most 15 or so digits and
  // no exponent: their digits are an exact integer and the quotient by an exact power of ten,
  // rounded once, is the nearest double, the same value std::from_chars gives (Clinger's fast
  // path), for a fraction of its cost.
  if (*p != 'e' && *p != 'E' && digits <= 19 && mantissa < kExactLimit && fractionDigits <= 22) {
    double value = static_cast<double>(static_cast<int64_t>(mantissa));
    if (fractionDigits > 0) value = DivideOnce(value, kPowersOfTen[fractionDigits]);
    return *start == '-' ? -value : value;
  }
  bool negativeExponent = false;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') negativeExponent = *q++ == '-';
    if (IsDigit(*q)) {
      while (IsDigit(*q)) ++q;
      p = q;
    } else {
      negativeExponent = false;
    }
  }
  // from_chars takes no leading '+' and is independent of the locale. Out of range it
  // leaves the value alone: the number is then too large for a double or too small.
  double value = 0.0;
  if (std::from_chars(digitsStart, p, value).ec == std::errc::result_out_of_range) {
    value = negativeExponent ? 0.0 : HUGE_VAL;
  }
  return *start == '-' ? -value : value;
}

}  // namespace tamarind
