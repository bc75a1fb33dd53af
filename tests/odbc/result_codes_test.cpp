// Turning ODBC return codes into result codes and messages: the fixed texts, the driver's
// first diagnostic, the optional SQLSTATE and the bound on the message.
#include "odbc/result_codes.h"

#include <gtest/gtest.h>
#include <sqlext.h>

#include <cstring>
#include <string>

#include "odbc/connection.h"
#include "resources/resource_instance.h"
#include "support/plugin_scope.h"
#include "support/temp_dir.h"

namespace tamarind {
namespace {

constexpr char kUntouched[] = "caller's text";

// A real SQLite connection through the driver manager, for statements that fail with a
// diagnostic of the driver.
class SqliteConnection {
 public:
  SqliteConnection() {
    connection_.henv = SQL_NULL_HENV;
    SQLAllocEnv(&connection_.henv);
    SQLAllocConnect(connection_.henv, &connection_.hdbc);
    std::string text = "DRIVER=/usr/lib/i386-linux-gnu/odbc/libsqlite3odbc.so;Database=" +
                       dir_.File("test.db");
    SQLCHAR out[512];
    SQLSMALLINT outLength = 0;
    connected_ = OdbcSucceeded(SQLDriverConnect(
        connection_.hdbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, out,
        sizeof out, &outLength, SQL_DRIVER_NOPROMPT));
  }
  ~SqliteConnection() {
    if (connected_) SQLDisconnect(connection_.hdbc);
    SQLFreeConnect(connection_.hdbc);
    SQLFreeEnv(connection_.henv);
  }
  bool connected() const { return connected_; }
  const Connection& connection() const { return connection_; }

 private:
  testing::TempDir dir_;
  Connection connection_;
  bool connected_ = false;
};

// A statement on the connection that has failed to run `sql`.
struct FailedStatement {
  SQLHSTMT hstmt = SQL_NULL_HSTMT;
  SQLRETURN rc = SQL_SUCCESS;
  FailedStatement(const SqliteConnection& db, const std::string& sql) {
    SQLAllocStmt(db.connection().hdbc, &hstmt);
    rc = SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                       SQL_NTS);
  }
  ~FailedStatement() { SQLFreeStmt(hstmt, SQL_DROP); }
};

class ReportOdbcResultTest : public ::testing::Test {
 protected:
  void SetUp() override { std::strcpy(errorText_, kUntouched); }

  testing::BuiltInPluginScope plugin_;
  char errorText_[300];
};

TEST_F(ReportOdbcResultTest, SuccessAndNoDataLeaveTheTextAlone) {
  struct Case {
    SQLRETURN rc;
    PhysResult expected;
  } cases[] = {{SQL_SUCCESS, 0}, {SQL_SUCCESS_WITH_INFO, 0}, {SQL_NO_DATA_FOUND, 6}};
  for (const Case& c : cases) {
    char state[6] = "XXXXX";
    EXPECT_EQ(ReportOdbcResult(c.rc, nullptr, SQL_NULL_HSTMT, errorText_, state), c.expected);
    EXPECT_STREQ(errorText_, kUntouched);
    EXPECT_STREQ(state, "");
  }
}

TEST_F(ReportOdbcResultTest, FixedTexts) {
  struct Case {
    SQLRETURN rc;
    const char* text;
  } cases[] = {
      {SQL_NEED_DATA, "ODBC error: Data required from application."},
      {SQL_INVALID_HANDLE, "ODBC error: Invalid connection/statement handle."},
      // No handle at all, so no diagnostic can be found.
      {SQL_ERROR, "ODBC error: Error code unavailable."},
      {SQL_STILL_EXECUTING, "ODBC error: Error code unavailable."},
      {-77, "ODBC error: Error code unavailable."},
  };
  for (const Case& c : cases) {
    char state[6] = "XXXXX";
    EXPECT_EQ(ReportOdbcResult(c.rc, nullptr, SQL_NULL_HSTMT, errorText_, state), 9) << c.rc;
    EXPECT_STREQ(errorText_, c.text);
    EXPECT_STREQ(state, "");
  }
}

TEST_F(ReportOdbcResultTest, DriverDiagnosticThroughTheStatementHandle) {
  SqliteConnection db;
  ASSERT_TRUE(db.connected());
  FailedStatement failed(db, "SELECT * FROM no_such_table");
  ASSERT_EQ(failed.rc, SQL_ERROR);
  char state[6] = "XXXXX";
  // Without a Connection, as for a statement of a data file.
  EXPECT_EQ(ReportOdbcResult(failed.rc, nullptr, failed.hstmt, errorText_, state), 9);
  EXPECT_EQ(std::string(errorText_).rfind("ODBC error: ", 0), 0u) << errorText_;
  EXPECT_NE(std::strstr(errorText_, "no_such_table"), nullptr) << errorText_;
  EXPECT_EQ(std::strlen(state), 5u);

  // SQLError is called once: the record has been read, the next report falls back.
  EXPECT_EQ(ReportOdbcResult(SQL_ERROR, &db.connection(), failed.hstmt, errorText_, nullptr), 9);
  EXPECT_STREQ(errorText_, "ODBC error: Error code unavailable.");
}

TEST_F(ReportOdbcResultTest, MessageNeverTakesMoreThan254Bytes) {
  SqliteConnection db;
  ASSERT_TRUE(db.connected());
  std::string name(400, 'x');
  FailedStatement failed(db, "SELECT * FROM " + name);
  ASSERT_EQ(failed.rc, SQL_ERROR);
  std::memset(errorText_, '#', sizeof errorText_);
  EXPECT_EQ(ReportOdbcResult(failed.rc, &db.connection(), failed.hstmt, errorText_), 9);
  // The prefix takes 12 bytes; the driver's text at most 242 including its terminator.
  EXPECT_EQ(std::strlen(errorText_), 253u);
  EXPECT_EQ(errorText_[254], '#');
}

}  // namespace
}  // namespace tamarind
