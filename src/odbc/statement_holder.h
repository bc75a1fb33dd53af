// StatementHolder: one ODBC statement with the connection it was allocated on and the two
// texts that belong to it. Each operation is one ODBC call on the held statement and returns
// that call's return code unchanged, for the caller to judge with OdbcSucceeded and report
// with ReportOdbcResult (passing Handle(), so that the driver's diagnostics are found).
//
// Ownership: the holder owns both texts (plug-in allocator). A holder is either the owner of
// its statement (it allocated it: Allocate) or a borrower of another holder's (BorrowFrom):
// the data files of one query read one result set, which only the first allocated. Drop
// frees the statement only in its owner; a borrower's Drop just lets go of it, and when the
// owner drops the statement, its borrowers let go of it too (they then hold none), so no
// holder is left with a freed handle. The owner also owns the result set's RowBlock (bound
// columns and the block of rows fetched, odbc/row_block.h), which its borrowers read.
// Destruction (Release) frees the texts and the row block but never the statement: an owner
// whose statement must go drops it first.
#ifndef TAMARIND_ODBC_STATEMENT_HOLDER_H_
#define TAMARIND_ODBC_STATEMENT_HOLDER_H_

#include <sql.h>

#include <cstdint>

namespace tamarind {

class RowBlock;

class StatementHolder {
 public:
  StatementHolder() = default;
  ~StatementHolder() { Release(); }
  StatementHolder(const StatementHolder&) = delete;
  StatementHolder& operator=(const StatementHolder&) = delete;

  // Frees both texts and the row block and forgets the handles; an owned ODBC statement
  // itself is left allocated (its borrowers let go of it).
  void Release();

  SQLHSTMT Handle() const { return hstmt_; }
  SQLHDBC ConnectionHandle() const { return hdbc_; }
  bool HoldsStatement() const { return hstmt_ != SQL_NULL_HSTMT; }
  // Whether the held statement is this holder's own (Allocate), not borrowed (BorrowFrom).
  bool OwnsStatement() const { return HoldsStatement() && lender_ == nullptr; }
  bool BorrowsStatement() const { return lender_ != nullptr; }

  // Drops a held statement first (losing its marker tail), then SQLAllocStmt on `hdbc`; the
  // new statement is this holder's own.
  SQLRETURN Allocate(SQLHDBC hdbc);
  // SQLFreeStmt(SQL_CLOSE): ends the result set, keeps the statement.
  SQLRETURN CloseCursor();
  // The owner: SQLFreeStmt(SQL_DROP), with its row block, and every borrower lets go of the
  // statement. A borrower: lets go of the statement, which stays its owner's (SQL_SUCCESS).
  // Either way the handles become null and the marker tail is freed. The statement text
  // stays, so the holder can be allocated again and prepare the same text.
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

  // Makes this holder a borrower of the owner's statement and connection, with copies of its
  // texts; a statement it held before is dropped (or let go of) first. The owner must own a
  // statement. When a copy cannot be allocated, errorFlag becomes 1 and nothing is borrowed
  // (the holder's own texts are gone either way).
  StatementHolder& BorrowFrom(StatementHolder& owner);
  // Moves the source's statement (owned or borrowed), texts and row block into this holder,
  // whose own are dropped first; the source is left empty. Allocates nothing.
  StatementHolder& TakeOver(StatementHolder& source);
  int32_t ErrorFlag() const { return errorFlag_; }

  // The row block of the held result set (the owner's, for a borrower); null when its rows
  // are read one by one with SQLFetch and SQLGetData.
  RowBlock* Block() const { return lender_ != nullptr ? lender_->block_ : block_; }
  // Gives the owner the row block of its result set (taking ownership; null frees the old
  // one). Only an owning holder takes one; a borrower frees it at once.
  void SetBlock(RowBlock* block);
  // Before SQLGetData on a column that is not bound: in a rowset of more than one row the
  // cursor is put on the current row of the block (SQLSetPos, SQL_POSITION), once per row.
  // SQL_SUCCESS when nothing was needed.
  SQLRETURN PositionForGetData();

 private:
  void FreeTexts();
  void FreeBlock();
  void LetGo();  // a borrower leaves its owner's list

  int32_t errorFlag_ = 0;
  SQLHSTMT hstmt_ = SQL_NULL_HSTMT;
  SQLHDBC hdbc_ = SQL_NULL_HDBC;
  char* markerTail_ = nullptr;
  char* statementText_ = nullptr;
  RowBlock* block_ = nullptr;  // owned; only an owner has one
  // A borrower: the owner whose statement it reads, and the next borrower of that owner.
  StatementHolder* lender_ = nullptr;
  StatementHolder* nextBorrower_ = nullptr;
  // An owner: its first borrower.
  StatementHolder* firstBorrower_ = nullptr;
};

}  // namespace tamarind

#endif  // TAMARIND_ODBC_STATEMENT_HOLDER_H_
