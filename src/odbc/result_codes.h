// Result codes of the exports, and the one place where an ODBC return code is judged and
// turned into a result code and a message for the host.
#ifndef TAMARIND_ODBC_RESULT_CODES_H_
#define TAMARIND_ODBC_RESULT_CODES_H_

#include <sql.h>
#include <sqlext.h>

#include "tamarind/host_records.h"

namespace tamarind {

// The PhysResult values the plug-in returns. DO NOT CHANGE: the host acts on them.
enum PhysResultCode : PhysResult {
  kPhysSuccess = 0,
  kPhysLookupFailed = 1,   // the matching-record lookup could not be executed
  kPhysOutOfMemory = 2,    // no memory, or no statement could be had; no message
  kPhysNoMoreData = 6,     // nothing (more) to deliver, or the user cancelled
  kPhysCannotDo = 7,       // the request cannot be carried out; no message
  kPhysNotOffered = 8,     // the operation is not offered by this server
  kPhysOdbcError = 9,      // an ODBC call failed; ErrorText holds the message
  kPhysLogOnRefused = 12,  // SQLConnect refused the host's log-on; no message
};

// Every message the plug-in writes into the host's ErrorText fits in this many bytes,
// terminator included.
constexpr int kErrorTextLimit = 254;

// True for SQL_SUCCESS and SQL_SUCCESS_WITH_INFO, false for every other code.
inline bool OdbcSucceeded(SQLRETURN rc) {
  return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Turns an ODBC return code into a PhysResult:
//   SQL_SUCCESS, SQL_SUCCESS_WITH_INFO -> 0 and SQL_NO_DATA_FOUND -> 6, errorText untouched;
//   SQL_NEED_DATA and SQL_INVALID_HANDLE -> 9 with "ODBC error: " and a fixed text;
//   anything else -> 9 with "ODBC error: " and the first diagnostic of the statement (or of
//   the connection), or "Error code unavailable." when there is none.
// The diagnostic is read with one SQLError call on the connection's environment and
// connection handles (null when `connection` is null) and `hstmt` (may be null). When
// `sqlState` is given (at least 6 bytes) it receives the diagnostic's SQLSTATE, or the empty
// string. The message never takes more than kErrorTextLimit bytes of errorText.
PhysResult ReportOdbcResult(SQLRETURN rc, const Connection* connection, SQLHSTMT hstmt,
                            char* errorText, char* sqlState = nullptr);

// A failure of the plug-in's own work that the host must see like an ODBC one (a memo spool
// that cannot be written): 9, with "ODBC error: " and `text`, cut to fit kErrorTextLimit.
PhysResult ReportPluginFailure(const char* text, char* errorText);

// A message of the plug-in's own, without the prefix, into errorText (null is ignored), cut to
// fit kErrorTextLimit.
void WritePluginMessage(const char* message, char* errorText);

}  // namespace tamarind

#endif  // TAMARIND_ODBC_RESULT_CODES_H_
