/*
 * Wraps SQLGetInfo for texts and 16-bit numbers; ReadInfoText passes each successful answer
 * through TerminateReturnedText, which also serves texts from other ODBC calls.
 */
#include "odbc/info_text.h"

#include "odbc/result_codes.h"

namespace tamarind {

void TerminateReturnedText(char* text, SQLSMALLINT maximum, SQLLEN length) {
  if (maximum <= 0) return;
  if (length < 0) length = 0;
  // SQLGetInfo reports the full length even when it cut the text: 300 with a maximum of 255
  // terminates at 254.
  if (length > maximum - 1) length = maximum - 1;
  text[length] = '\0';
}

SQLRETURN ReadInfoText(SQLHDBC hdbc, SQLUSMALLINT infoType, char* text, SQLSMALLINT maximum) {
  SQLSMALLINT length = 0;
  text[0] = '\0';
  SQLRETURN rc = SQLGetInfo(hdbc, infoType, text, maximum, &length);
  if (OdbcSucceeded(rc)) {
    TerminateReturnedText(text, maximum, length);
  } else {
    text[0] = '\0';
  }
  return rc;
}

int16_t ReadInfoShort(SQLHDBC hdbc, SQLUSMALLINT infoType, int16_t fallback) {
  SQLUSMALLINT value = 0;
  SQLRETURN rc = SQLGetInfo(hdbc, infoType, &value, sizeof value, nullptr);
  return OdbcSucceeded(rc) ? static_cast<int16_t>(value) : fallback;
}

}  // namespace tamarind
