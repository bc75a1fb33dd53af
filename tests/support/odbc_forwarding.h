// Shared by the ODBC function definitions of the persona and fault layer: how a definition is
// declared, how it finds the driver manager's function, and ODBC's text output rule.
#ifndef TAMARIND_TESTS_SUPPORT_ODBC_FORWARDING_H_
#define TAMARIND_TESTS_SUPPORT_ODBC_FORWARDING_H_

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/odbc_layer_internal.h"

// A definition of an ODBC function in the test executable. Hidden: the static linker binds the
// executable's own calls to it, but it stays out of the dynamic symbol table, so the driver
// manager and the drivers (which export functions of the same names) never bind to it.
#define TAMARIND_INTERPOSED extern "C" __attribute__((visibility("hidden")))

// The driver manager's definition of `name`, looked up once.
#define TAMARIND_REAL(name)                                                 \
  ([] {                                                                     \
    static const auto real = reinterpret_cast<decltype(&::name)>(           \
        ::tamarind::testing::odbc::internal::DriverManagerFunction(#name)); \
    return real;                                                            \
  }())

namespace tamarind::testing::odbc::internal {

// The next definition of `name` after the executable (the driver manager's). If the linker
// dropped libodbc as not needed (every reference bound to our definitions), it is loaded.
// Aborts when the function cannot be found: a test cannot go on without it.
inline void* DriverManagerFunction(const char* name) {
  void* function = dlsym(RTLD_NEXT, name);
  if (function == nullptr) {
    static void* manager = dlopen("libodbc.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (manager != nullptr) function = dlsym(manager, name);
  }
  if (function == nullptr) {
    std::fprintf(stderr, "odbc layer: the driver manager has no %s\n", name);
    std::abort();
  }
  return function;
}

// ODBC's rule for text output: at most bufferLength-1 bytes and a NUL are written (nothing
// when the buffer is null or bufferLength is not positive), *length gets the full length.
// Returns whether the text was cut.
inline bool CopyText(const std::string& text, SQLCHAR* buffer, SQLSMALLINT bufferLength,
                     SQLSMALLINT* length) {
  if (length != nullptr) *length = static_cast<SQLSMALLINT>(text.size());
  if (buffer == nullptr) return false;
  if (bufferLength <= 0) return true;  // not even the NUL fits
  std::size_t room = static_cast<std::size_t>(bufferLength) - 1;
  std::size_t copied = text.size() < room ? text.size() : room;
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return copied < text.size();
}

}  // namespace tamarind::testing::odbc::internal

#endif  // TAMARIND_TESTS_SUPPORT_ODBC_FORWARDING_H_
