/*
 * Keeps one ODBC statement handle usable by several holders while only one of them frees it. The
 * owner heads a singly linked list of its borrowers; each borrower has a copy of the raw handle
 * and a pointer back to the owner, through which it also reaches the row block. Whatever ends or
 * moves the owner's hold on the statement has to walk or hand on that list, or borrowers would
 * keep a stale handle or owner pointer. The usual order of calls is Allocate, SetStatementText,
 * Prepare, SetParam, Execute, then fetching, and Drop at the end.
 */
#include "odbc/statement_holder.h"

#include <sqlext.h>

#include "odbc/row_block.h"
#include "support/memory.h"

namespace tamarind {

void StatementHolder::Release() {
  FreeTexts();
  if (lender_ != nullptr) {
    LetGo();
  } else {
    FreeBlock();
    // The borrowers let go of a statement that nobody holds any more.
    while (firstBorrower_ != nullptr) firstBorrower_->Drop();
  }
  hstmt_ = SQL_NULL_HSTMT;
  hdbc_ = SQL_NULL_HDBC;
}

void StatementHolder::FreeBlock() {
  DestroyRowBlock(block_);
  block_ = nullptr;
}

// The block is taken over in every case: a holder that cannot keep it destroys it here, so the
// caller must not use or free it after a refusal.
void StatementHolder::SetBlock(RowBlock* block) {
  FreeBlock();
  if (lender_ != nullptr || !HoldsStatement()) {
    DestroyRowBlock(block);
    return;
  }
  block_ = block;
}

SQLRETURN StatementHolder::PositionForGetData() {
  RowBlock* block = Block();
  if (block == nullptr || !block->NeedsPositioning()) return SQL_SUCCESS;
  SQLRETURN rc = SQLSetPos(hstmt_, block->RowInRowset(), SQL_POSITION, SQL_LOCK_NO_CHANGE);
  // Only a successful move is recorded, so a failed one is not mistaken for a positioned row.
  if (SQL_SUCCEEDED(rc)) block->MarkPositioned();
  return rc;
}

void StatementHolder::LetGo() {
  // `link` points at the pointer that leads to this holder, so the head needs no special case.
  // With the list A, B, C and B leaving, it stops at A's nextBorrower_, which then becomes C. When
  // A leaves, it is the owner's firstBorrower_ that changes, which is what lets the loops in
  // Release and Drop come to an end.
  StatementHolder** link = &lender_->firstBorrower_;
  while (*link != nullptr && *link != this) link = &(*link)->nextBorrower_;
  if (*link == this) *link = nextBorrower_;
  lender_ = nullptr;
  nextBorrower_ = nullptr;
}

void StatementHolder::FreeTexts() {
  // The namespace must be spelled out: inside the class, plain Release finds the member function,
  // which takes no argument.
  tamarind::Release(statementText_);
  statementText_ = nullptr;
  tamarind::Release(markerTail_);
  markerTail_ = nullptr;
}

SQLRETURN StatementHolder::Allocate(SQLHDBC hdbc) {
  if (HoldsStatement() || lender_ != nullptr) Drop();
  // Stays set even when the allocation fails, so ConnectionHandle() still names the connection the
  // error belongs to.
  hdbc_ = hdbc;
  hstmt_ = SQL_NULL_HSTMT;
  SQLRETURN rc = SQLAllocStmt(hdbc, &hstmt_);
  // A failed allocation leaves no statement behind, whatever the driver manager wrote.
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) hstmt_ = SQL_NULL_HSTMT;
  return rc;
}

// Borrowers share the handle, so closing through any one of them ends the result set for all.
// SQL_CLOSE is no error when no cursor is open.
SQLRETURN StatementHolder::CloseCursor() { return SQLFreeStmt(hstmt_, SQL_CLOSE); }

SQLRETURN StatementHolder::Drop() {
  SQLRETURN rc = SQL_SUCCESS;
  if (lender_ != nullptr) {
    LetGo();
  } else {
    while (firstBorrower_ != nullptr) firstBorrower_->Drop();
    // The arrays stay bound to the statement until it is freed, so they go after it.
    rc = SQLFreeStmt(hstmt_, SQL_DROP);
    FreeBlock();
  }
  // The handles are cleared whatever SQLFreeStmt returned; the caller learns of a failure only
  // from the return code.
  hstmt_ = SQL_NULL_HSTMT;
  hdbc_ = SQL_NULL_HDBC;
  tamarind::Release(markerTail_);
  markerTail_ = nullptr;
  return rc;
}

SQLRETURN StatementHolder::SetParam(SQLUSMALLINT number, SQLSMALLINT cType,
                                    SQLSMALLINT sqlType, SQLULEN precision, SQLSMALLINT scale,
                                    SQLPOINTER value, SQLLEN* length) {
  // The driver keeps the addresses `value` and `length` and reads them at SQLExecute, so both must
  // stay valid until then.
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

StatementHolder& StatementHolder::BorrowFrom(StatementHolder& source) {
  if (&source == this) return *this;
  if (HoldsStatement() || lender_ != nullptr) Drop();
  FreeTexts();
  errorFlag_ = 0;
  // The texts are copied before any handle or link is set, so running out of memory leaves this
  // holder outside the owner's list.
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
  if (!source.HoldsStatement()) return *this;  // nothing to borrow
  // A borrower of a borrower borrows from the owner.
  StatementHolder* owner = source.lender_ != nullptr ? source.lender_ : &source;
  lender_ = owner;
  nextBorrower_ = owner->firstBorrower_;
  owner->firstBorrower_ = this;
  return *this;
}

StatementHolder& StatementHolder::TakeOver(StatementHolder& source) {
  if (&source == this) return *this;
  if (HoldsStatement() || lender_ != nullptr) Drop();
  // Drop keeps the statement text, so this frees it before the pointers are overwritten.
  Release();
  errorFlag_ = source.errorFlag_;
  hstmt_ = source.hstmt_;
  hdbc_ = source.hdbc_;
  markerTail_ = source.markerTail_;
  statementText_ = source.statementText_;
  block_ = source.block_;
  source.markerTail_ = nullptr;
  source.statementText_ = nullptr;
  source.block_ = nullptr;
  if (source.lender_ != nullptr) {
    // Saved first because LetGo clears the source's lender_.
    StatementHolder* owner = source.lender_;
    source.LetGo();
    lender_ = owner;
    nextBorrower_ = owner->firstBorrower_;
    owner->firstBorrower_ = this;
  }
  firstBorrower_ = source.firstBorrower_;
  source.firstBorrower_ = nullptr;
  // Each borrower's back pointer still names the source; Block() and LetGo would otherwise go to a
  // holder that no longer has the block or the list.
  for (StatementHolder* borrower = firstBorrower_; borrower != nullptr;
       borrower = borrower->nextBorrower_) {
    borrower->lender_ = this;
  }
  source.hstmt_ = SQL_NULL_HSTMT;
  source.hdbc_ = SQL_NULL_HDBC;
  return *this;
}

}  // namespace tamarind
