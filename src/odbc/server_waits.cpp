#include "odbc/server_waits.h"

#include <sqlext.h>

#include <cstdio>

#include "platform/platform.h"
#include "support/text_number.h"

namespace tamarind {
namespace {

uint32_t ProfileSeconds(const char* key, uint32_t fallback) {
  char defaultText[16];
  std::snprintf(defaultText, sizeof defaultText, "%u", static_cast<unsigned>(fallback));
  char value[255];
  platform::GetPrivateProfileStringA("Tamarind Reports", key, defaultText, value, sizeof value,
                                     "vellum.ini");
  int32_t seconds = TextToInteger(value);
  return seconds > 0 ? static_cast<uint32_t>(seconds) : 0;
}

}  // namespace

uint32_t ProfileLogOnTimeout() { return ProfileSeconds("LogOnTimeout", kDefaultLogOnTimeout); }

uint32_t ProfileQueryTimeout() { return ProfileSeconds("QueryTimeout", kDefaultQueryTimeout); }

void ApplyLogOnTimeout(SQLHDBC hdbc) {
  // 0 is ODBC's "no limit" as well, so it is set too: the driver's own default may be one.
  SQLSetConnectOption(hdbc, SQL_LOGIN_TIMEOUT, static_cast<SQLULEN>(ProfileLogOnTimeout()));
}

void ApplyQueryTimeout(SQLHDBC hdbc) {
  uint32_t seconds = ProfileQueryTimeout();
  if (seconds == 0) return;  // the drivers' default: no limit
  SQLSetConnectOption(hdbc, SQL_QUERY_TIMEOUT, static_cast<SQLULEN>(seconds));
}

}  // namespace tamarind
