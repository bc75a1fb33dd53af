// The statement holder on a real SQLite connection: one ODBC call per operation, the texts it
// owns, and the sharing of a statement between holders.
#include "odbc/statement_holder.h"

#include <gtest/gtest.h>
#include <sqlext.h>

#include <cstring>

#include "odbc/result_codes.h"
#include "support/memory.h"
#include "support/odbc_environment.h"
#include "support/odbc_interposer.h"
#include "support/raw_connection.h"

namespace tamarind {
namespace {

using testing::RawConnection;

class StatementHolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db_.connected()) << db_.error(); }

  testing::odbc::ScopedOdbcLayer layer_;

  // Reads column 1 of the next row as text; "" at the end.
  static std::string NextName(StatementHolder& holder) {
    if (!OdbcSucceeded(holder.Fetch())) return "";
    char text[64] = "";
    SQLLEN length = 0;
    EXPECT_TRUE(OdbcSucceeded(holder.GetData(1, SQL_C_CHAR, text, sizeof text, &length)));
    return text;
  }

  // Statements allocated and not yet dropped, as the ODBC layer of the test counts them.
  static int Statements() { return testing::odbc::OutstandingHandles().statements; }

  RawConnection db_{std::string("DSN=") + testing::kSqliteDsn};
};

TEST_F(StatementHolderTest, PrepareExecuteFetchGetDataDrop) {
  StatementHolder holder;
  EXPECT_FALSE(holder.HoldsStatement());
  ASSERT_EQ(holder.Allocate(db_.connection()), SQL_SUCCESS);
  EXPECT_TRUE(holder.HoldsStatement());
  EXPECT_EQ(holder.ConnectionHandle(), db_.connection());
  ASSERT_TRUE(holder.SetStatementText("SELECT Name FROM Customers ORDER BY CustomerId"));
  ASSERT_TRUE(OdbcSucceeded(holder.Prepare()));
  ASSERT_TRUE(OdbcSucceeded(holder.Execute()));
  EXPECT_EQ(NextName(holder), "Alder & Co");
  EXPECT_TRUE(OdbcSucceeded(holder.CloseCursor()));  // the statement stays for reuse
  ASSERT_TRUE(OdbcSucceeded(holder.Execute()));
  EXPECT_EQ(NextName(holder), "Alder & Co");
  int statements = Statements();
  EXPECT_EQ(holder.Drop(), SQL_SUCCESS);
  EXPECT_EQ(Statements(), statements - 1);
  EXPECT_EQ(holder.Handle(), nullptr);
  EXPECT_EQ(holder.ConnectionHandle(), nullptr);
}

TEST_F(StatementHolderTest, DropKeepsTheTextSoTheSameStatementCanBePreparedAgain) {
  StatementHolder holder;
  ASSERT_EQ(holder.Allocate(db_.connection()), SQL_SUCCESS);
  ASSERT_TRUE(holder.SetStatementText("SELECT Name FROM Customers WHERE CustomerId = 2"));
  char* tail = DuplicateText("(?)}");
  holder.SetMarkerTail(tail);
  holder.Drop();
  EXPECT_STREQ(holder.StatementText(), "SELECT Name FROM Customers WHERE CustomerId = 2");
  EXPECT_EQ(holder.MarkerTail(), nullptr);  // the marker tail goes with the statement
  ASSERT_EQ(holder.Allocate(db_.connection()), SQL_SUCCESS);
  ASSERT_TRUE(OdbcSucceeded(holder.Prepare()));
  ASSERT_TRUE(OdbcSucceeded(holder.Execute()));
  EXPECT_FALSE(NextName(holder).empty());
  holder.Drop();
}

TEST_F(StatementHolderTest, AllocateDropsTheStatementItHolds) {
  StatementHolder holder;
  int statements = Statements();
  ASSERT_EQ(holder.Allocate(db_.connection()), SQL_SUCCESS);
  holder.SetMarkerTail(DuplicateText("(?)}"));
  ASSERT_EQ(holder.Allocate(db_.connection()), SQL_SUCCESS);
  EXPECT_EQ(Statements(), statements + 1);  // the first one was dropped
  EXPECT_EQ(testing::odbc::CallCount("SQLFreeStmt"), 1);
  EXPECT_EQ(holder.MarkerTail(), nullptr);
  holder.Drop();
}

TEST_F(StatementHolderTest, ReleaseLeavesTheStatementAllocated) {
  SQLHSTMT hstmt = SQL_NULL_HSTMT;
  int statements = Statements();
  {
    StatementHolder holder;
    ASSERT_EQ(holder.Allocate(db_.connection()), SQL_SUCCESS);
    hstmt = holder.Handle();
    holder.SetStatementText("SELECT 1");
    holder.Release();
    EXPECT_EQ(holder.Handle(), nullptr);
    EXPECT_EQ(holder.StatementText(), nullptr);
  }
  EXPECT_EQ(Statements(), statements + 1);  // neither Release nor destruction freed it
  EXPECT_EQ(SQLFreeStmt(hstmt, SQL_DROP), SQL_SUCCESS);
}

TEST_F(StatementHolderTest, CopySharesTheStatementAndCopiesTheTexts) {
  StatementHolder first;
  ASSERT_EQ(first.Allocate(db_.connection()), SQL_SUCCESS);
  ASSERT_TRUE(first.SetStatementText("SELECT Name FROM Customers ORDER BY CustomerId"));
  first.SetMarkerTail(DuplicateText("(?,?)}"));
  StatementHolder second;
  second.SetStatementText("old text");
  second.BorrowFrom(first);
  EXPECT_EQ(second.ErrorFlag(), 0);
  EXPECT_EQ(second.Handle(), first.Handle());
  EXPECT_EQ(second.ConnectionHandle(), first.ConnectionHandle());
  EXPECT_STREQ(second.StatementText(), first.StatementText());
  EXPECT_NE(second.StatementText(), first.StatementText());  // a copy of its own
  EXPECT_STREQ(second.MarkerTail(), "(?,?)}");

  // Both read the one result set.
  ASSERT_TRUE(OdbcSucceeded(first.Prepare()));
  ASSERT_TRUE(OdbcSucceeded(first.Execute()));
  EXPECT_EQ(NextName(first), "Alder & Co");
  EXPECT_EQ(NextName(second), "Birch Ltd");
  // Only one of them drops it.
  first.Drop();
  second.Release();
}

TEST_F(StatementHolderTest, CopyOfAHolderWithoutTextsCopiesOnlyTheHandles) {
  StatementHolder first;
  ASSERT_EQ(first.Allocate(db_.connection()), SQL_SUCCESS);
  StatementHolder second;
  uint64_t before = allocation::CallCount();
  second.BorrowFrom(first);
  EXPECT_EQ(allocation::CallCount(), before);
  EXPECT_EQ(second.Handle(), first.Handle());
  EXPECT_EQ(second.StatementText(), nullptr);
  EXPECT_EQ(second.MarkerTail(), nullptr);
  first.Drop();
}

TEST_F(StatementHolderTest, CopyThatRunsOutOfMemorySetsTheErrorFlag) {
  StatementHolder first;
  ASSERT_EQ(first.Allocate(db_.connection()), SQL_SUCCESS);
  first.SetStatementText("SELECT 1");
  first.SetMarkerTail(DuplicateText("(?)}"));
  int64_t live = allocation::LiveBlocks();
  for (uint64_t failing : {1u, 2u}) {
    StatementHolder second;
    allocation::FailNth(failing);
    second.BorrowFrom(first);
    allocation::FailNth(0);
    EXPECT_EQ(second.ErrorFlag(), 1) << failing;
    EXPECT_EQ(second.Handle(), nullptr) << failing;  // the handles are not copied
    EXPECT_EQ(second.StatementText(), nullptr) << failing;
    EXPECT_EQ(second.MarkerTail(), nullptr) << failing;
  }
  EXPECT_EQ(allocation::LiveBlocks(), live);
  // A later copy that succeeds clears the flag.
  StatementHolder third;
  allocation::FailNth(1);
  third.BorrowFrom(first);
  allocation::FailNth(0);
  third.BorrowFrom(first);
  EXPECT_EQ(third.ErrorFlag(), 0);
  EXPECT_EQ(third.Handle(), first.Handle());
  first.Drop();
}

// Who frees a shared statement is the holders' own business: only the owner frees it, and
// when it does, every borrower lets go of it, so none is left with a freed handle.
TEST_F(StatementHolderTest, OnlyTheOwnerFreesASharedStatement) {
  int statements = Statements();
  StatementHolder owner;
  ASSERT_EQ(owner.Allocate(db_.connection()), SQL_SUCCESS);
  StatementHolder second;
  StatementHolder third;
  second.BorrowFrom(owner);
  third.BorrowFrom(second);  // a borrower's borrower borrows from the owner
  EXPECT_TRUE(owner.OwnsStatement());
  EXPECT_TRUE(second.BorrowsStatement());
  EXPECT_FALSE(second.OwnsStatement());
  EXPECT_EQ(third.Handle(), owner.Handle());

  // A borrower that drops only lets go.
  EXPECT_EQ(second.Drop(), SQL_SUCCESS);
  EXPECT_FALSE(second.HoldsStatement());
  EXPECT_EQ(Statements(), statements + 1);
  EXPECT_TRUE(third.HoldsStatement());

  // The owner frees it; the remaining borrower holds nothing after that.
  EXPECT_EQ(owner.Drop(), SQL_SUCCESS);
  EXPECT_EQ(Statements(), statements);
  EXPECT_FALSE(third.HoldsStatement());
  EXPECT_FALSE(third.BorrowsStatement());
  // A borrower that goes first leaves the owner's list (the owner's destruction finds it gone).
  {
    StatementHolder early;
    ASSERT_EQ(owner.Allocate(db_.connection()), SQL_SUCCESS);
    early.BorrowFrom(owner);
  }
  EXPECT_EQ(owner.Drop(), SQL_SUCCESS);
  EXPECT_EQ(Statements(), statements);
}

// Moving a statement into another holder keeps its borrowers pointing at it.
TEST_F(StatementHolderTest, TakeOverMovesTheStatementAndItsBorrowers) {
  int statements = Statements();
  StatementHolder source;
  ASSERT_EQ(source.Allocate(db_.connection()), SQL_SUCCESS);
  ASSERT_TRUE(source.SetStatementText("SELECT 1"));
  StatementHolder borrower;
  borrower.BorrowFrom(source);
  StatementHolder target;
  uint64_t before = allocation::CallCount();
  target.TakeOver(source);
  EXPECT_EQ(allocation::CallCount(), before);
  EXPECT_FALSE(source.HoldsStatement());
  EXPECT_EQ(source.StatementText(), nullptr);
  EXPECT_TRUE(target.OwnsStatement());
  EXPECT_STREQ(target.StatementText(), "SELECT 1");
  EXPECT_EQ(target.Drop(), SQL_SUCCESS);
  EXPECT_FALSE(borrower.HoldsStatement());
  EXPECT_EQ(Statements(), statements);
}

TEST_F(StatementHolderTest, FailuresComeBackAsReturnCodes) {
  StatementHolder holder;
  // No statement held: each call answers as the driver manager does for a null handle.
  EXPECT_EQ(holder.Fetch(), SQL_INVALID_HANDLE);
  EXPECT_EQ(holder.Execute(), SQL_INVALID_HANDLE);
  ASSERT_EQ(holder.Allocate(db_.connection()), SQL_SUCCESS);
  holder.SetStatementText("SELECT * FROM no_such_table");
  SQLRETURN rc = holder.Prepare();
  if (OdbcSucceeded(rc)) rc = holder.Execute();
  EXPECT_EQ(rc, SQL_ERROR);
  char errorText[256] = "";
  EXPECT_EQ(ReportOdbcResult(rc, nullptr, holder.Handle(), errorText), 9);
  EXPECT_NE(std::strstr(errorText, "no_such_table"), nullptr) << errorText;
  holder.Drop();
}

}  // namespace
}  // namespace tamarind
