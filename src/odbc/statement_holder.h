// StatementHolder: one ODBC statement with the connection it was allocated on and the two
// texts that belong to it. Each operation is one ODBC call on the held statement and returns
// that call's return code unchanged, for the caller to judge with OdbcSucceeded and report
// with ReportOdbcResult (passing Handle(), so that the driver's diagnostics are found).
//
// Ownership: the holder owns both texts (plug-in allocator). The ODBC statement belongs to
// whichever holder drops it: after CopyFrom two holders refer to the same statement and the
// code that uses them lets only one of them drop it. Destruction (Release) frees the texts
// but never the statement: callers that own it drop it first.
#ifndef TAMARIND_ODBC_STATEMENT_HOLDER_H_
#define TAMARIND_ODBC_STATEMENT_HOLDER_H_

#include <sql.h>

#include <cstdint>

namespace tamarind {

class StatementHolder {
 public:
  StatementHolder() = default;
  ~StatementHolder() { Release(); }
  StatementHolder(const StatementHolder&) = delete;
  StatementHolder& operator=(const StatementHolder&) = delete;

  // Frees both texts and forgets the handles; the ODBC statement itself is left allocated.
  void Release();

  SQLHSTMT Handle() const { return hstmt_; }
  SQLHDBC ConnectionHandle() const { return hdbc_; }
  bool HoldsStatement() const { return hstmt_ != SQL_NULL_HSTMT; }

  // Drops a held statement first (losing its marker tail), then SQLAllocStmt on `hdbc`.
  SQLRETURN Allocate(SQLHDBC hdbc);
  // SQLFreeStmt(SQL_CLOSE): ends the result set, keeps the statement.
  SQLRETURN CloseCursor();
  // SQLFreeStmt(SQL_DROP); the handles become null and the marker tail is freed. The
  // statement text stays, so the holder can be allocated again and prepare the same text.
  SQLRETURN Drop();
  // Defined here: the row-reading path makes these calls for every row and column.
  SQLRETURN Fetch() { return SQLFetch(hstmt_); }
  SQLRETURN GetData(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                    SQLLEN bufferLength, SQLLEN* lengthOut) {
    return SQLGetData(hstmt_, column, cType, buffer, bufferLength, lengthOut);
  }
  SQLRETURN SetParam(SQLUSMALLINT number, SQLSMALLINT cType, SQLSMALLINT sqlType,
                     SQLULEN precision, SQLSMALLINT scale, SQLPOINTER value, SQLLEN* length);
  // SQLProcedureColumns for every column of the procedure; absent parts are null.
  SQLRETURN ProcedureColumns(const char* qualifier, const char* owner, const char* name);
  // SQLPrepare of the statement text.
  SQLRETURN Prepare();
  SQLRETURN Execute();

  // Replaces the statement text with a copy of `text` (null clears it); false when memory is
  // short (the old text is then gone too).
  bool SetStatementText(const char* text);
  const char* StatementText() const { return statementText_; }
  // Takes ownership of `tail` (plug-in allocator), freeing the old marker tail.
  void SetMarkerTail(char* tail);
  const char* MarkerTail() const { return markerTail_; }

  // Makes this holder refer to the source's statement and connection, with copies of its
  // texts. When a copy cannot be allocated, errorFlag becomes 1 and the handles are not
  // copied (the holder's own texts are gone either way).
  StatementHolder& CopyFrom(const StatementHolder& source);
  int32_t ErrorFlag() const { return errorFlag_; }

 private:
  void FreeTexts();

  int32_t errorFlag_ = 0;
  SQLHSTMT hstmt_ = SQL_NULL_HSTMT;
  SQLHDBC hdbc_ = SQL_NULL_HDBC;
  char* markerTail_ = nullptr;
  char* statementText_ = nullptr;
};

}  // namespace tamarind

#endif  // TAMARIND_ODBC_STATEMENT_HOLDER_H_
