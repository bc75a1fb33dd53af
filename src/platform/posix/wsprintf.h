// The va_list form of wsprintfA, for code that forwards its own variable arguments.
#ifndef TAMARIND_PLATFORM_POSIX_WSPRINTF_H_
#define TAMARIND_PLATFORM_POSIX_WSPRINTF_H_

#include <cstdarg>

#include "platform/platform.h"

namespace tamarind::platform {

// Formats like wsprintfA (see platform.h) and returns the number of characters written
// before the terminator.
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments);

}  // namespace tamarind::platform

#endif  // TAMARIND_PLATFORM_POSIX_WSPRINTF_H_
