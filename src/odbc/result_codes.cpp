#include "odbc/result_codes.h"

#include <sql.h>

#include <cstring>

#include "odbc/connection.h"
#include "resources/resource_instance.h"
#include "resources/string_ids.h"
#include "support/bounded_text.h"

namespace tamarind {
namespace {

// Loads the prefix into errorText, cut so that at least a terminator fits after it, and
// returns its length.
int WritePrefix(char* errorText) {
  return LoadPluginString(kOdbcErrorPrefix, errorText, kErrorTextLimit);
}

// Writes string `id` after the prefix, within kErrorTextLimit bytes.
void WriteFixedText(char* errorText, int prefixLength, unsigned id) {
  LoadPluginString(id, errorText + prefixLength, kErrorTextLimit - prefixLength);
}

}  // namespace

PhysResult ReportOdbcResult(SQLRETURN rc, const Connection* connection, SQLHSTMT hstmt,
                            char* errorText, char* sqlState) {
  if (sqlState != nullptr) sqlState[0] = '\0';
  switch (rc) {
    case SQL_SUCCESS:
    case SQL_SUCCESS_WITH_INFO:
      return kPhysSuccess;
    case SQL_NO_DATA_FOUND:
      return kPhysNoMoreData;
    default:
      break;
  }
  // The host always passes its buffer; without one there is nowhere to put the message.
  if (errorText == nullptr) return kPhysOdbcError;

  int prefixLength = WritePrefix(errorText);
  if (rc == SQL_NEED_DATA) {
    WriteFixedText(errorText, prefixLength, kNeedDataText);
    return kPhysOdbcError;
  }
  if (rc == SQL_INVALID_HANDLE) {
    WriteFixedText(errorText, prefixLength, kInvalidHandleText);
    return kPhysOdbcError;
  }

  // SQL_ERROR and anything unexpected: the fixed text stays unless the driver has a
  // diagnostic. Only the first diagnostic record is read.
  WriteFixedText(errorText, prefixLength, kNoDiagnosticText);
  SQLSMALLINT messageMax = static_cast<SQLSMALLINT>(kErrorTextLimit - prefixLength);
  if (messageMax < 2) return kPhysOdbcError;
  SQLCHAR state[6] = "";
  SQLINTEGER nativeError = 0;
  SQLCHAR message[kErrorTextLimit] = "";
  SQLSMALLINT messageLength = 0;
  SQLRETURN errorRc = SQLError(connection != nullptr ? connection->henv : SQL_NULL_HENV,
                               connection != nullptr ? connection->hdbc : SQL_NULL_HDBC, hstmt,
                               state, &nativeError, message, messageMax, &messageLength);
  if (OdbcSucceeded(errorRc)) {
    // Read into a local area first: a driver that fails may still scribble on the buffer,
    // and the fall-back text must then stay intact.
    message[messageMax - 1] = '\0';
    std::strcpy(errorText + prefixLength, reinterpret_cast<const char*>(message));
    if (sqlState != nullptr) {
      state[5] = '\0';
      std::strcpy(sqlState, reinterpret_cast<const char*>(state));
    }
  }
  return kPhysOdbcError;
}

PhysResult ReportPluginFailure(const char* text, char* errorText) {
  if (errorText == nullptr) return kPhysOdbcError;
  int prefixLength = WritePrefix(errorText);
  CopyBoundedText(errorText + prefixLength, static_cast<size_t>(kErrorTextLimit - prefixLength),
                  text);
  return kPhysOdbcError;
}

void WritePluginMessage(const char* message, char* errorText) {
  if (errorText != nullptr) CopyBoundedText(errorText, kErrorTextLimit, message);
}

}  // namespace tamarind
