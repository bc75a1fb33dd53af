// Reading texts and small numbers of SQLGetInfo the way the plug-in uses them everywhere.
#ifndef TAMARIND_ODBC_INFO_TEXT_H_
#define TAMARIND_ODBC_INFO_TEXT_H_

#include <sql.h>

#include <cstdint>

namespace tamarind {

// Reads an SQLGetInfo text as delivered: with a maximum of `maximum` bytes (the area has at
// least that many) at most maximum - 1 characters, a negative length counting as 0 and a
// length beyond the area cut to it. On failure the text is empty. Returns the call's code.
SQLRETURN ReadInfoText(SQLHDBC hdbc, SQLUSMALLINT infoType, char* text, SQLSMALLINT maximum);

// Terminates a text an ODBC call returned into an area of `maximum` bytes at its returned
// length, with the same rules.
void TerminateReturnedText(char* text, SQLSMALLINT maximum, SQLLEN length);

// A 16-bit answer of SQLGetInfo, or `fallback` when the call fails.
int16_t ReadInfoShort(SQLHDBC hdbc, SQLUSMALLINT infoType, int16_t fallback);

}  // namespace tamarind

#endif  // TAMARIND_ODBC_INFO_TEXT_H_
