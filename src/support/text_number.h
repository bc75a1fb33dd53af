// The two text-to-number conversions used wherever the plug-in reads a number from a text
// (string resources, profile values, values typed by the user).
#ifndef TAMARIND_SUPPORT_TEXT_NUMBER_H_
#define TAMARIND_SUPPORT_TEXT_NUMBER_H_

#include <cstdint>

namespace tamarind {

// Skips leading white space, takes an optional sign and the decimal digits that follow,
// and stops at the first other character. No digits give 0; a value beyond 32 bits gives
// the nearest 32-bit limit. A null text gives 0.
int32_t TextToInteger(const char* text);

// The same for a decimal number with an optional decimal point and an optional exponent
// (e or E, an optional sign and digits; an exponent without digits is not taken), read in
// the "C" form whatever the process locale. No digits give 0.0.
double TextToNumber(const char* text);

}  // namespace tamarind

#endif  // TAMARIND_SUPPORT_TEXT_NUMBER_H_
