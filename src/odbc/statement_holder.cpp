#include "odbc/statement_holder.h"

#include <sqlext.h>

#include "support/memory.h"

namespace tamarind {

void StatementHolder::Release() {
  FreeTexts();
  hstmt_ = SQL_NULL_HSTMT;
  hdbc_ = SQL_NULL_HDBC;
}

void StatementHolder::FreeTexts() {
  tamarind::Release(statementText_);
  statementText_ = nullptr;
  tamarind::Release(markerTail_);
  markerTail_ = nullptr;
}

SQLRETURN StatementHolder::Allocate(SQLHDBC hdbc) {
  if (HoldsStatement()) Drop();
  hdbc_ = hdbc;
  hstmt_ = SQL_NULL_HSTMT;
  SQLRETURN rc = SQLAllocStmt(hdbc, &hstmt_);
  // A failed allocation leaves no statement behind, whatever the driver manager wrote.
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) hstmt_ = SQL_NULL_HSTMT;
  return rc;
}

SQLRETURN StatementHolder::CloseCursor() { return SQLFreeStmt(hstmt_, SQL_CLOSE); }

SQLRETURN StatementHolder::Drop() {
  SQLRETURN rc = SQLFreeStmt(hstmt_, SQL_DROP);
  hstmt_ = SQL_NULL_HSTMT;
  hdbc_ = SQL_NULL_HDBC;
  tamarind::Release(markerTail_);
  markerTail_ = nullptr;
  return rc;
}

SQLRETURN StatementHolder::SetParam(SQLUSMALLINT number, SQLSMALLINT cType,
                                    SQLSMALLINT sqlType, SQLULEN precision, SQLSMALLINT scale,
                                    SQLPOINTER value, SQLLEN* length) {
  return SQLSetParam(hstmt_, number, cType, sqlType, precision, scale, value, length);
}

SQLRETURN StatementHolder::ProcedureColumns(const char* qualifier, const char* owner,
                                            const char* name) {
  auto text = [](const char* part) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(part));
  };
  return SQLProcedureColumns(hstmt_, text(qualifier), SQL_NTS, text(owner), SQL_NTS, text(name),
                             SQL_NTS, nullptr, 0);
}

SQLRETURN StatementHolder::Prepare() {
  return SQLPrepare(hstmt_, reinterpret_cast<SQLCHAR*>(statementText_), SQL_NTS);
}

SQLRETURN StatementHolder::Execute() { return SQLExecute(hstmt_); }

bool StatementHolder::SetStatementText(const char* text) {
  tamarind::Release(statementText_);
  statementText_ = nullptr;
  if (text == nullptr) return true;
  statementText_ = DuplicateText(text);
  return statementText_ != nullptr;
}

void StatementHolder::SetMarkerTail(char* tail) {
  tamarind::Release(markerTail_);
  markerTail_ = tail;
}

StatementHolder& StatementHolder::CopyFrom(const StatementHolder& source) {
  if (&source == this) return *this;
  FreeTexts();
  errorFlag_ = 0;
  if (source.statementText_ != nullptr) {
    statementText_ = DuplicateText(source.statementText_);
    if (statementText_ == nullptr) {
      errorFlag_ = 1;
      return *this;
    }
  }
  if (source.markerTail_ != nullptr) {
    markerTail_ = DuplicateText(source.markerTail_);
    if (markerTail_ == nullptr) {
      tamarind::Release(statementText_);
      statementText_ = nullptr;
      errorFlag_ = 1;
      return *this;
    }
  }
  hstmt_ = source.hstmt_;
  hdbc_ = source.hdbc_;
  return *this;
}

}  // namespace tamarind
