// The ODBC persona and fault layer over a real SQLite connection: persona answers, faults and
// their diagnostics, the call log, handle counting, and that the layer stays private to the
// test executable.
#include "support/odbc_interposer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/odbc_environment.h"
#include "support/raw_connection.h"

namespace tamarind::testing {
namespace {

// Calls ODBC as an application would and checks what the layer made of it: persona answers, armed
// faults with their diagnostics, the call log and the handle counts. The layer is driven through
// free functions in odbc and its state outlives a single call, so tests hold a ScopedOdbcLayer
// that resets it around them. The usual order is to set a persona or arm a fault, make the ODBC
// call, then compare the return code, the diagnostic and the log. SQLError gives out a diagnostic
// once, which is why a second read is used to show that nothing is left.
struct ErrorRecord {
  SQLRETURN rc;
  std::string state;
  std::string message;
  SQLINTEGER native;
};

// SQLError reads from the most specific handle that is not null: the statement, else the
// connection, else the environment. Callers choose the level by passing null handles. Without a
// diagnostic rc is SQL_NO_DATA_FOUND, and the zeroed buffers turn into empty strings.
ErrorRecord ReadError(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement) {
  // Five characters of SQLSTATE and the terminator.
  SQLCHAR state[6] = {0};
  SQLCHAR message[256] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLError(environment, connection, statement, state, &native, message,
                          sizeof(message), &length);
  return {rc, reinterpret_cast<char*>(state), reinterpret_cast<char*>(message), native};
}

// Gives each test a live connection and one statement, both made through the layer. Members are
// destroyed in reverse order, after TearDown, so the connection closes while the layer object
// still exists.
class OdbcLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body but not TearDown, which is why TearDown checks
    // for a null statement.
    ASSERT_TRUE(db_.connected()) << db_.error();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocStmt(db_.connection(), &statement_)));
    // Drops the records of connecting and allocating, so that index 0 of the log is the test's own
    // first call.
    odbc::ClearCallLog();
  }

  void TearDown() override {
    odbc::Reset();  // no fault may hit the clean-up
    // The statement must go before db_ disconnects, and members are destroyed only after TearDown.
    if (statement_ != SQL_NULL_HSTMT) SQLFreeStmt(statement_, SQL_DROP);
  }

  // Runs `sql` on the fixture's statement, closing its previous cursor first.
  SQLRETURN Exec(const char* sql) {
    // This call is logged too, so one Exec counts as two calls for the log and for faults that
    // match any function. Closing when no cursor is open is allowed and returns success.
    SQLFreeStmt(statement_, SQL_CLOSE);
    // ODBC declares input text as non-const, hence the const_cast.
    return SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
  }

  // The first column of the next row, or "<rc>" when the fetch does not succeed.
  std::string FetchText() {
    SQLRETURN rc = SQLFetch(statement_);
    // The marker cannot be mistaken for the rows these tests select: an exhausted cursor gives
    // "<100>" and an error "<-1>".
    if (!SQL_SUCCEEDED(rc)) return "<" + std::to_string(rc) + ">";
    char value[64] = {0};
    SQLLEN indicator = 0;
    SQLGetData(statement_, 1, SQL_C_CHAR, value, sizeof(value), &indicator);
    return value;
  }

  std::string InfoText(SQLUSMALLINT infoType) {
    char value[128] = {0};
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetInfo(db_.connection(), infoType, value, sizeof(value), &length);
    // Both branches become std::string, so the text is copied out before the local buffer goes
    // away.
    return SQL_SUCCEEDED(rc) ? value : "<" + std::to_string(rc) + ">";
  }

  ErrorRecord StatementError() {
    return ReadError(db_.environment(), db_.connection(), statement_);
  }
  // With the statement null, SQLError reads the connection's diagnostics.
  ErrorRecord ConnectionError() {
    return ReadError(db_.environment(), db_.connection(), SQL_NULL_HSTMT);
  }

  odbc::ScopedOdbcLayer layer_;  // first: reset before the connection exists and after it went
  RawConnection db_{std::string("DSN=") + kSqliteDsn};
  SQLHSTMT statement_ = SQL_NULL_HSTMT;
};

TEST_F(OdbcLayerTest, PersonaAnswersReplaceTheDriversAndTheRestStillComesFromIt) {
  EXPECT_EQ(InfoText(SQL_DRIVER_NAME), "sqlite3odbc.so");
  odbc::SetPersona(odbc::JetPersona());
  EXPECT_EQ(InfoText(SQL_DRIVER_NAME), "ODBCJT32.DLL");
  EXPECT_EQ(InfoText(SQL_DBMS_NAME), "ACCESS");
  EXPECT_EQ(InfoText(SQL_IDENTIFIER_QUOTE_CHAR), "\"");  // not in the persona: the driver's

  std::vector<odbc::CallRecord> log = odbc::CallLog();
  // One record for each of the four InfoText calls above, in order. SetPersona and the other odbc
  // functions add none.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_FALSE(log[0].answeredByLayer);
  EXPECT_TRUE(log[1].answeredByLayer);
  EXPECT_TRUE(log[2].answeredByLayer);
  EXPECT_FALSE(log[3].answeredByLayer);
  // Only the info type is in the values; the buffer size passed to SQLGetInfo is not.
  EXPECT_EQ(log[3].values, std::vector<long long>{SQL_IDENTIFIER_QUOTE_CHAR});

  odbc::ActivePersona().SetInfo(SQL_IDENTIFIER_QUOTE_CHAR, " ");  // amend the active persona
  EXPECT_EQ(InfoText(SQL_IDENTIFIER_QUOTE_CHAR), " ");
  // The amendment above adds to the persona in place, so the answers it already had remain.
  EXPECT_EQ(InfoText(SQL_DRIVER_NAME), "ODBCJT32.DLL");
}

TEST_F(OdbcLayerTest, TextAnswersFollowTheTruncationRulesOfSQLGetInfo) {
  // One answer, the buffer size offered for it, and the text and return code that must come out.
  struct Case {
    const char* answer;
    SQLSMALLINT bufferLength;
    const char* written;
    SQLRETURN rc;
  };
  // The buffer size includes the terminator. The 12 characters of "ODBCJT32.DLL" fit into 13
  // bytes; 12 bytes hold 11 of them and 5 bytes hold "ODBC", both with SQL_SUCCESS_WITH_INFO.
  const Case cases[] = {
      {" ", 2, " ", SQL_SUCCESS},
      {" ", 1, "", SQL_SUCCESS_WITH_INFO},
      {"ODBCJT32.DLL", 13, "ODBCJT32.DLL", SQL_SUCCESS},
      {"ODBCJT32.DLL", 12, "ODBCJT32.DL", SQL_SUCCESS_WITH_INFO},
      {"ODBCJT32.DLL", 5, "ODBC", SQL_SUCCESS_WITH_INFO},
      {"", 1, "", SQL_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer '") + c.answer + "' into " + std::to_string(c.bufferLength));
    odbc::SetPersona(odbc::Persona().SetInfo(SQL_IDENTIFIER_QUOTE_CHAR, c.answer));
    char buffer[16];
    // The filler makes any write beyond the announced size visible.
    std::memset(buffer, 'x', sizeof(buffer));
    SQLSMALLINT length = -1;
    EXPECT_EQ(
        SQLGetInfo(db_.connection(), SQL_IDENTIFIER_QUOTE_CHAR, buffer, c.bufferLength, &length),
        c.rc);
    EXPECT_STREQ(buffer, c.written);
    // The first byte after the announced size must still be filler. The largest size in the table
    // is 13, so this index stays inside the 16 bytes.
    EXPECT_EQ(buffer[c.bufferLength], 'x') << "wrote past the buffer";
    // The reported length is that of the full answer, even when it was cut: 12 for "ODBCJT32.DLL"
    // in a 5-byte buffer.
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(std::strlen(c.answer)));
    if (c.rc == SQL_SUCCESS_WITH_INFO) {
      ErrorRecord error = ConnectionError();
      EXPECT_EQ(error.rc, SQL_SUCCESS);
      // 01004 is the SQLSTATE for truncated string data. This read uses it up, so the check after
      // the block expects nothing in either case.
      EXPECT_EQ(error.state, "01004");
    }
    EXPECT_EQ(ConnectionError().rc, SQL_NO_DATA_FOUND);
  }

  // Without a buffer only the length is reported.
  SQLSMALLINT length = -1;
  // The persona from the last pass of the loop is still active here.
  EXPECT_EQ(SQLGetInfo(db_.connection(), SQL_IDENTIFIER_QUOTE_CHAR, nullptr, 0, &length),
            SQL_SUCCESS);
  EXPECT_EQ(length, 0);
}

TEST_F(OdbcLayerTest, NumberAnswersWriteExactlyTheirWidth) {
  odbc::SetPersona(odbc::Persona()
                       .SetInfoInt16(SQL_CORRELATION_NAME, SQL_CN_ANY)
                       .SetInfoInt32(SQL_GETDATA_EXTENSIONS, 0x12345678));
  unsigned char buffer[8];
  // The pattern shows which bytes were written. The buffer offered has 8 bytes, so an answer that
  // is too wide would not be stopped by its size.
  std::memset(buffer, 0xAA, sizeof(buffer));
  SQLSMALLINT length = 0;
  ASSERT_EQ(SQLGetInfo(db_.connection(), SQL_CORRELATION_NAME, buffer, sizeof(buffer), &length),
            SQL_SUCCESS);
  SQLUSMALLINT value16 = 0;
  // Copying the bytes out avoids reading a number through a pointer into a char buffer.
  std::memcpy(&value16, buffer, sizeof(value16));
  EXPECT_EQ(value16, SQL_CN_ANY);
  EXPECT_EQ(length, 2);
  // Byte 2 is the first after a 16-bit answer.
  EXPECT_EQ(buffer[2], 0xAA);

  std::memset(buffer, 0xAA, sizeof(buffer));
  ASSERT_EQ(SQLGetInfo(db_.connection(), SQL_GETDATA_EXTENSIONS, buffer, sizeof(buffer), &length),
            SQL_SUCCESS);
  SQLUINTEGER value32 = 0;
  std::memcpy(&value32, buffer, sizeof(value32));
  EXPECT_EQ(value32, 0x12345678u);
  EXPECT_EQ(length, 4);
  // Byte 4 is the first after a 32-bit answer.
  EXPECT_EQ(buffer[4], 0xAA);
}

TEST_F(OdbcLayerTest, FailedInfoTypeAnswersItsCodeAndDiagnosticOnce) {
  // One info type fails with a diagnostic and one without, to cover both forms of FailInfo.
  odbc::SetPersona(odbc::Persona()
                       .FailInfo(SQL_DRIVER_NAME, SQL_ERROR, odbc::Diagnostic{"HY000", "gone", 77})
                       .FailInfo(SQL_DBMS_NAME, SQL_ERROR));
  // SQL_ERROR is -1, which InfoText puts in angle brackets.
  EXPECT_EQ(InfoText(SQL_DRIVER_NAME), "<-1>");
  ErrorRecord error = ConnectionError();
  EXPECT_EQ(error.rc, SQL_SUCCESS);
  EXPECT_EQ(error.state, "HY000");
  EXPECT_EQ(error.message, "gone");
  EXPECT_EQ(error.native, 77);
  EXPECT_EQ(ConnectionError().rc, SQL_NO_DATA_FOUND);

  EXPECT_EQ(InfoText(SQL_DBMS_NAME), "<-1>");
  // A failure set up without a diagnostic must not bring up the earlier one or one of the
  // driver's.
  EXPECT_EQ(ConnectionError().rc, SQL_NO_DATA_FOUND);
  EXPECT_EQ(InfoText(SQL_IDENTIFIER_QUOTE_CHAR), "\"");
}

TEST_F(OdbcLayerTest, FunctionPersonaOverridesSingleQueriesAndTheFunctionList) {
  SQLUSMALLINT exists = SQL_FALSE;
  // Asks the driver before any persona is set. Without this, the SQL_FALSE expected later could
  // simply be the driver's own answer.
  ASSERT_EQ(SQLGetFunctions(db_.connection(), SQL_API_SQLCOLUMNS, &exists), SQL_SUCCESS);
  ASSERT_EQ(exists, SQL_TRUE);
  SQLUSMALLINT driverList[100] = {0};
  // The driver's full list is kept as the baseline for the comparison below.
  ASSERT_EQ(SQLGetFunctions(db_.connection(), SQL_API_ALL_FUNCTIONS, driverList), SQL_SUCCESS);

  odbc::SetPersona(odbc::Persona()
                       .SetFunction(SQL_API_SQLCOLUMNS, false)
                       .FailFunction(SQL_API_SQLPROCEDURES, SQL_ERROR));
  ASSERT_EQ(SQLGetFunctions(db_.connection(), SQL_API_SQLCOLUMNS, &exists), SQL_SUCCESS);
  EXPECT_EQ(exists, SQL_FALSE);
  EXPECT_EQ(SQLGetFunctions(db_.connection(), SQL_API_SQLPROCEDURES, &exists), SQL_ERROR);
  EXPECT_EQ(ConnectionError().rc, SQL_NO_DATA_FOUND);

  SQLUSMALLINT list[100] = {0};
  ASSERT_EQ(SQLGetFunctions(db_.connection(), SQL_API_ALL_FUNCTIONS, list), SQL_SUCCESS);
  // Only the SQLColumns entry may differ from the driver's list. FailFunction for SQLProcedures
  // affects the single query and leaves its list entry alone.
  for (int id = 0; id < 100; ++id) {
    EXPECT_EQ(list[id], id == SQL_API_SQLCOLUMNS ? SQL_FALSE : driverList[id]) << "function " << id;
  }
  // The ODBC 3 form packs 16 functions into each element. SQLColumns has id 40, so its flag is bit
  // 8 of element 2, and clearing it must leave its neighbours intact.
  SQLUSMALLINT bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE] = {0};
  ASSERT_EQ(SQLGetFunctions(db_.connection(), SQL_API_ODBC3_ALL_FUNCTIONS, bitmap), SQL_SUCCESS);
  EXPECT_EQ(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLCOLUMNS), SQL_FALSE);
  EXPECT_EQ(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLTABLES), SQL_TRUE);
}

TEST_F(OdbcLayerTest, FaultFailsExactlyTheNthCallWithItsDiagnosticOnce) {
  // Counting starts here and covers SQLExecDirect alone, so the SQLFreeStmt inside Exec does not
  // bring the second call forward.
  odbc::FailNthCall("SQLExecDirect", 2, SQL_ERROR, odbc::Diagnostic{"42S02", "no table", 5});
  EXPECT_EQ(Exec("SELECT 1"), SQL_SUCCESS);
  EXPECT_EQ(Exec("SELECT 2"), SQL_ERROR);
  ErrorRecord error = StatementError();
  EXPECT_EQ(error.rc, SQL_SUCCESS);
  EXPECT_EQ(error.state, "42S02");
  EXPECT_EQ(error.message, "no table");
  EXPECT_EQ(error.native, 5);
  EXPECT_EQ(StatementError().rc, SQL_NO_DATA_FOUND);

  // The next call reaches the driver again, and so do the driver's own diagnostics.
  EXPECT_EQ(Exec("SELECT 3"), SQL_SUCCESS);
  EXPECT_EQ(FetchText(), "3");
  EXPECT_EQ(Exec("SELECT * FROM Nowhere"), SQL_ERROR);
  error = StatementError();
  EXPECT_EQ(error.rc, SQL_SUCCESS);
  EXPECT_NE(error.message.find("Nowhere"), std::string::npos) << error.message;
  // The failure on Nowhere came from the driver and does not count as a fired fault.
  EXPECT_EQ(odbc::FaultsFired(), 1);
}

TEST_F(OdbcLayerTest, FaultWithoutDiagnosticHidesTheDriversStaleOnes) {
  EXPECT_EQ(Exec("SELECT * FROM Nowhere"), SQL_ERROR);  // the driver now holds a diagnostic
  odbc::FailNthCall("SQLExecDirect", 1, SQL_ERROR);
  EXPECT_EQ(Exec("SELECT 1"), SQL_ERROR);
  // Reading the driver's message here would blame the injected failure on the earlier query, so
  // the layer has to answer that there is none.
  EXPECT_EQ(StatementError().rc, SQL_NO_DATA_FOUND);
}

TEST_F(OdbcLayerTest, FaultAnswersWithoutCallingTheDriver) {
  // The codes include some that are not errors, since a fault must pass on whatever code it was
  // given.
  const SQLRETURN codes[] = {SQL_ERROR,     SQL_INVALID_HANDLE,    SQL_NO_DATA_FOUND,
                             SQL_NEED_DATA, SQL_SUCCESS_WITH_INFO, SQL_STILL_EXECUTING};
  for (SQLRETURN code : codes) {
    SCOPED_TRACE("code " + std::to_string(code));
    // Runs anew in every pass; Exec closes the cursor that the previous pass left on the first
    // row.
    ASSERT_EQ(Exec("SELECT 'first' UNION ALL SELECT 'second'"), SQL_SUCCESS);
    odbc::FailNthCall("SQLFetch", 1, code);
    EXPECT_EQ(SQLFetch(statement_), code);
    EXPECT_EQ(FetchText(), "first");  // the faulted fetch did not move the cursor
  }
}

TEST_F(OdbcLayerTest, FaultOnAnyFunctionCountsEveryCallButSQLError) {
  // No function name is set, which makes the fault match any function; the result is left at its
  // default, SQL_ERROR.
  odbc::Fault fault;
  fault.nth = 3;
  // Starting at call 3 and lasting for 2 calls, the fault hits calls 3 and 4.
  fault.times = 2;
  odbc::ArmFault(fault);
  SQLSMALLINT columns = 0;
  EXPECT_EQ(Exec("SELECT 1"), SQL_SUCCESS);  // SQLFreeStmt and SQLExecDirect: calls 1 and 2
  EXPECT_EQ(StatementError().rc, SQL_NO_DATA_FOUND);             // not counted
  EXPECT_EQ(SQLNumResultCols(statement_, &columns), SQL_ERROR);  // 3
  EXPECT_EQ(SQLFetch(statement_), SQL_ERROR);                    // 4
  EXPECT_EQ(FetchText(), "1");                                   // 5: the driver again

  std::vector<std::string> faulted;
  // The log also holds the forwarded calls, so it is filtered down to what the layer answered.
  for (const odbc::CallRecord& record : odbc::CallLog()) {
    if (record.answeredByLayer) faulted.push_back(record.function);
  }
  EXPECT_EQ(faulted, (std::vector<std::string>{"SQLNumResultCols", "SQLFetch"}));
  EXPECT_EQ(odbc::FaultsFired(), 2);
}

TEST_F(OdbcLayerTest, FaultThatLetsTheDriverRunOnlyReplacesTheResult) {
  odbc::Fault fault;
  fault.function = "SQLExecDirect";
  fault.result = SQL_SUCCESS_WITH_INFO;
  fault.diagnostic = odbc::Diagnostic{"01000", "general warning", 0};
  // The query really runs, and only its return code and diagnostic are replaced. That is why a row
  // can be fetched at the end.
  fault.callDriver = true;
  odbc::ArmFault(fault);
  EXPECT_EQ(Exec("SELECT 5"), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(StatementError().state, "01000");
  EXPECT_EQ(StatementError().rc, SQL_NO_DATA_FOUND);
  EXPECT_EQ(FetchText(), "5");
}

TEST_F(OdbcLayerTest, DiagnosticGoesToTheFailedCallsHandleOrToAnyHandle) {
  // A non-null start value, so that the null found afterwards must have been written by the
  // failing call. It is never used as a handle.
  SQLHSTMT extra = reinterpret_cast<SQLHSTMT>(0x1);
  odbc::FailNthCall("SQLAllocStmt", 1, SQL_ERROR, odbc::Diagnostic{"HY001", "no memory", 0});
  EXPECT_EQ(SQLAllocStmt(db_.connection(), &extra), SQL_ERROR);
  EXPECT_EQ(extra, nullptr);
  // The failed call was made on the connection, so the environment has nothing to report, and
  // asking it must not use up the diagnostic.
  EXPECT_EQ(ReadError(db_.environment(), SQL_NULL_HDBC, SQL_NULL_HSTMT).rc, SQL_NO_DATA_FOUND);
  EXPECT_EQ(ConnectionError().state, "HY001");

  odbc::Fault fault;
  fault.function = "SQLAllocStmt";
  fault.diagnostic = odbc::Diagnostic{"HY001", "no memory", 0};
  // Lets the first SQLError on any handle collect the diagnostic, here the one on the environment.
  fault.diagnosticOnAnyHandle = true;
  odbc::ArmFault(fault);
  EXPECT_EQ(SQLAllocStmt(db_.connection(), &extra), SQL_ERROR);
  EXPECT_EQ(ReadError(db_.environment(), SQL_NULL_HDBC, SQL_NULL_HSTMT).state, "HY001");
  EXPECT_EQ(ConnectionError().rc, SQL_NO_DATA_FOUND);  // given out once
}

TEST_F(OdbcLayerTest, CallLogRecordsEachCallWithItsInputs) {
  // Only the first 8 characters are passed as the statement, which the driver and the log must
  // both respect.
  SQLCHAR text[] = "SELECT 1; and what follows is not part of it";
  SQLFreeStmt(statement_, SQL_CLOSE);
  ASSERT_EQ(SQLExecDirect(statement_, text, 8), SQL_SUCCESS);
  SQLFreeStmt(statement_, SQL_CLOSE);
  SQLCHAR table[] = "Cust%";
  SQLCHAR type[] = "TABLE";
  ASSERT_EQ(SQLTables(statement_, nullptr, 0, nullptr, 0, table, SQL_NTS, type, SQL_NTS),
            SQL_SUCCESS);

  EXPECT_EQ(odbc::CalledFunctions(),
            (std::vector<std::string>{"SQLFreeStmt", "SQLExecDirect", "SQLFreeStmt", "SQLTables"}));
  std::vector<odbc::CallRecord> log = odbc::CallLog();
  // SQLFreeStmt logs its option, which tells a close from a drop.
  EXPECT_EQ(log[0].values, std::vector<long long>{SQL_CLOSE});
  EXPECT_EQ(log[1].texts, (std::vector<std::optional<std::string>>{std::string("SELECT 1")}));
  EXPECT_EQ(log[1].handle, statement_);
  // The null catalog and schema stay in the list as empty optionals, so the table pattern is still
  // at index 2.
  EXPECT_EQ(log[3].texts,
            (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt,
                                                     std::string("Cust%"), std::string("TABLE")}));
  EXPECT_EQ(odbc::CallCount("SQLFreeStmt"), 2);
  EXPECT_EQ(odbc::CallCount("SQLExecute"), 0);

  // Reset forgets persona, faults and log, but not the handles.
  odbc::HandleCounts handles = odbc::OutstandingHandles();
  odbc::SetPersona(odbc::JetPersona());
  odbc::FailNthCall("SQLFetch", 1, SQL_ERROR);
  odbc::Reset();
  EXPECT_TRUE(odbc::CallLog().empty());
  EXPECT_EQ(odbc::CallCount("SQLTables"), 0);
  EXPECT_EQ(InfoText(SQL_DRIVER_NAME), "sqlite3odbc.so");
  // The armed SQLFetch fault is gone, and the cursor opened by SQLTables survived the reset.
  // Success needs a table matching "Cust%" in the database.
  EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(statement_)));
  EXPECT_EQ(odbc::OutstandingHandles(), handles);
}

// A failed allocation hands back a null handle and leaves nothing allocated, also when the
// driver manager did allocate and the fault only changed the result.
TEST(OdbcLayerAllocation, FailedAllocationLeavesNoHandle) {
  odbc::ScopedOdbcLayer layer;
  const char* const functions[] = {"SQLAllocEnv", "SQLAllocConnect", "SQLAllocStmt",
                                   "SQLAllocHandle"};
  for (const char* function : functions) {
    // False answers without the driver; true lets the driver allocate first, so the layer has to
    // give that handle back.
    for (bool callDriver : {false, true}) {
      SCOPED_TRACE(std::string(function) + (callDriver ? " after the driver" : ""));
      // A fresh connection for each case, opened before the fault is armed so that its own
      // allocations do not trigger it.
      RawConnection db(std::string("DSN=") + kSqliteDsn);
      ASSERT_TRUE(db.connected()) << db.error();
      // Taken after connecting, so the handles of db are part of the baseline.
      odbc::HandleCounts before = odbc::OutstandingHandles();
      odbc::Fault fault;
      fault.function = function;
      fault.diagnostic = odbc::Diagnostic{"HY001", "no memory", 0};
      fault.callDriver = callDriver;
      odbc::ArmFault(fault);

      SQLHANDLE handle = reinterpret_cast<SQLHANDLE>(0x1);
      // The diagnostic belongs to the handle the failing call was given. SQLAllocEnv is given
      // none, so both variables stay null in that case.
      SQLHENV environment = SQL_NULL_HENV;  // the environment SQLError names
      SQLHDBC connection = SQL_NULL_HDBC;
      SQLRETURN rc;
      if (std::strcmp(function, "SQLAllocEnv") == 0) {
        rc = SQLAllocEnv(&handle);
      } else if (std::strcmp(function, "SQLAllocConnect") == 0) {
        environment = db.environment();
        rc = SQLAllocConnect(db.environment(), &handle);
      } else if (std::strcmp(function, "SQLAllocStmt") == 0) {
        environment = db.environment();
        connection = db.connection();
        rc = SQLAllocStmt(db.connection(), &handle);
      } else {
        environment = db.environment();
        connection = db.connection();
        rc = SQLAllocHandle(SQL_HANDLE_STMT, db.connection(), &handle);
      }
      EXPECT_EQ(rc, SQL_ERROR);
      EXPECT_EQ(handle, nullptr);
      // With callDriver set, this fails if the handle made by the driver is still counted.
      EXPECT_EQ(odbc::OutstandingHandles(), before);
      EXPECT_EQ(ReadError(environment, connection, SQL_NULL_HSTMT).state, "HY001");
    }
  }

  // A success code cannot be given without a handle: the driver allocates it.
  RawConnection db(std::string("DSN=") + kSqliteDsn);
  odbc::HandleCounts before = odbc::OutstandingHandles();
  // The fault replaces nothing but the code here: the caller gets a usable handle, which is
  // counted and has to be freed.
  odbc::FailNthCall("SQLAllocStmt", 1, SQL_SUCCESS_WITH_INFO);
  SQLHSTMT statement = SQL_NULL_HSTMT;
  EXPECT_EQ(SQLAllocStmt(db.connection(), &statement), SQL_SUCCESS_WITH_INFO);
  EXPECT_NE(statement, nullptr);
  EXPECT_EQ(odbc::OutstandingHandles().statements, before.statements + 1);
  EXPECT_EQ(SQLFreeStmt(statement, SQL_DROP), SQL_SUCCESS);
}

TEST(OdbcLayerAllocation, UndoneConnectionDoesNotKeepItsEnvironment) {
  odbc::ScopedOdbcLayer layer;
  SQLHENV environment = SQL_NULL_HENV;
  ASSERT_EQ(SQLAllocEnv(&environment), SQL_SUCCESS);
  odbc::Fault fault;
  fault.function = "SQLAllocConnect";
  // Makes the driver manager create a connection that the layer then has to undo.
  fault.callDriver = true;
  odbc::ArmFault(fault);
  SQLHDBC connection = SQL_NULL_HDBC;
  EXPECT_EQ(SQLAllocConnect(environment, &connection), SQL_ERROR);
  EXPECT_EQ(connection, nullptr);
  // The driver manager refuses to free an environment that still has a connection.
  EXPECT_EQ(SQLFreeEnv(environment), SQL_SUCCESS);
}

TEST(OdbcLayerHandles, CountsFollowSuccessfulAllocationsAndFrees) {
  odbc::ScopedOdbcLayer layer;
  // Later expectations are relative to this, so handles held elsewhere in the process do not
  // disturb them.
  const odbc::HandleCounts start = odbc::OutstandingHandles();
  const int droppedAtStart = odbc::StatementsFreedByDisconnect();
  // Builds the expected counts from the start plus a difference: outstanding(1, 1, 2) means one
  // environment, one connection and two statements more.
  auto outstanding = [&start](int environments, int connections, int statements) {
    return odbc::HandleCounts{start.environments + environments, start.connections + connections,
                              start.statements + statements};
  };

  SQLHANDLE environment = SQL_NULL_HANDLE;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment), SQL_SUCCESS);
  // ODBC requires the version to be set before a connection is allocated on an environment that
  // came from SQLAllocHandle.
  ASSERT_EQ(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION,
                          reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
            SQL_SUCCESS);
  SQLHANDLE connection = SQL_NULL_HANDLE;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection), SQL_SUCCESS);
  EXPECT_EQ(odbc::OutstandingHandles(), outstanding(1, 1, 0));
  std::string dsn = std::string("DSN=") + kSqliteDsn;
  ASSERT_TRUE(
      SQL_SUCCEEDED(SQLDriverConnect(connection, nullptr, reinterpret_cast<SQLCHAR*>(dsn.data()),
                                     SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
  SQLHSTMT first = SQL_NULL_HSTMT;
  SQLHANDLE second = SQL_NULL_HANDLE;
  // One statement comes from the ODBC 2 call and one from SQLAllocHandle, since both must go into
  // the same count.
  ASSERT_EQ(SQLAllocStmt(connection, &first), SQL_SUCCESS);
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, connection, &second), SQL_SUCCESS);
  EXPECT_EQ(odbc::OutstandingHandles(), outstanding(1, 1, 2));

  EXPECT_EQ(SQLFreeStmt(first, SQL_CLOSE), SQL_SUCCESS);  // closes the cursor only
  EXPECT_EQ(odbc::OutstandingHandles(), outstanding(1, 1, 2));
  EXPECT_EQ(SQLFreeStmt(first, SQL_DROP), SQL_SUCCESS);
  EXPECT_EQ(odbc::OutstandingHandles(), outstanding(1, 1, 1));

  // A refused free must leave the counts alone, so they can only follow the return code and not
  // the attempt.
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, connection), SQL_ERROR);  // still connected
  EXPECT_EQ(odbc::OutstandingHandles(), outstanding(1, 1, 1));

  // Disconnecting frees the statement that was left on the connection.
  EXPECT_EQ(SQLDisconnect(connection), SQL_SUCCESS);
  EXPECT_EQ(odbc::OutstandingHandles(), outstanding(1, 1, 0));
  // The statement in second was never freed by the test, so it is counted as dropped by the
  // disconnect.
  EXPECT_EQ(odbc::StatementsFreedByDisconnect(), droppedAtStart + 1);

  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, connection), SQL_SUCCESS);
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, environment), SQL_SUCCESS);
  EXPECT_EQ(odbc::OutstandingHandles(), start);
}

// The definitions are hidden in the executable: a global lookup of each name finds the driver
// manager's function, so the driver manager and the drivers cannot bind to ours.
TEST(OdbcLayerVisibility, DefinitionsAreNotExported) {
  // The driver manager is loaded by the first call at the latest (the linker may leave it out
  // of the executable's needed libraries, since every reference binds to the layer).
  SQLHENV environment = SQL_NULL_HENV;
  ASSERT_EQ(SQLAllocEnv(&environment), SQL_SUCCESS);
  ASSERT_EQ(SQLFreeEnv(environment), SQL_SUCCESS);
  struct Function {
    const char* name;
    void* ours;
  };
// The name is used twice: as text for dlsym, and as the address that this executable's own
// references bind to.
#define TAMARIND_FUNCTION(name) \
  Function { #name, reinterpret_cast < void*>(&name) }
  const Function functions[] = {
      TAMARIND_FUNCTION(SQLAllocEnv),
      TAMARIND_FUNCTION(SQLAllocConnect),
      TAMARIND_FUNCTION(SQLAllocStmt),
      TAMARIND_FUNCTION(SQLAllocHandle),
      TAMARIND_FUNCTION(SQLFreeEnv),
      TAMARIND_FUNCTION(SQLFreeConnect),
      TAMARIND_FUNCTION(SQLFreeStmt),
      TAMARIND_FUNCTION(SQLFreeHandle),
      TAMARIND_FUNCTION(SQLConnect),
      TAMARIND_FUNCTION(SQLDriverConnect),
      TAMARIND_FUNCTION(SQLDisconnect),
      TAMARIND_FUNCTION(SQLSetConnectOption),
      TAMARIND_FUNCTION(SQLSetConnectAttr),
      TAMARIND_FUNCTION(SQLGetInfo),
      TAMARIND_FUNCTION(SQLGetFunctions),
      TAMARIND_FUNCTION(SQLGetTypeInfo),
      TAMARIND_FUNCTION(SQLDataSources),
      TAMARIND_FUNCTION(SQLTables),
      TAMARIND_FUNCTION(SQLProcedures),
      TAMARIND_FUNCTION(SQLColumns),
      TAMARIND_FUNCTION(SQLProcedureColumns),
      TAMARIND_FUNCTION(SQLPrepare),
      TAMARIND_FUNCTION(SQLExecute),
      TAMARIND_FUNCTION(SQLExecDirect),
      TAMARIND_FUNCTION(SQLSetParam),
      TAMARIND_FUNCTION(SQLBindParameter),
      TAMARIND_FUNCTION(SQLBindCol),
      TAMARIND_FUNCTION(SQLNumResultCols),
      TAMARIND_FUNCTION(SQLDescribeCol),
      TAMARIND_FUNCTION(SQLRowCount),
      TAMARIND_FUNCTION(SQLFetch),
      TAMARIND_FUNCTION(SQLGetData),
      TAMARIND_FUNCTION(SQLError),
  };
#undef TAMARIND_FUNCTION
  for (const Function& function : functions) {
    // RTLD_DEFAULT searches the global scope with the executable first, so an exported definition
    // of ours would be found ahead of the driver manager's.
    void* global = dlsym(RTLD_DEFAULT, function.name);
    // Checked separately because a null result also differs from our address and would satisfy the
    // next line.
    EXPECT_NE(global, nullptr) << function.name;
    EXPECT_NE(global, function.ours) << function.name << " is exported by the test executable";
  }
}

}  // namespace
}  // namespace tamarind::testing
