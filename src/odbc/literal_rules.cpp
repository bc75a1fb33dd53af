/*
 * Works out a connection's TextLiteralRules from what the driver reports and, for some DBMS names,
 * from one query to the server. AskLiteralRules builds the rules locally and stores them whole in
 * the connection, while LiteralRules hands them out. The two share literalRulesOnce, which only
 * LiteralRules tests: a direct call to AskLiteralRules asks again, but spares later readers the
 * queries.
 */
#include "odbc/literal_rules.h"

#include <sqlext.h>

#include <cstring>

#include "odbc/connection.h"
#include "odbc/info_text.h"
#include "odbc/result_codes.h"

namespace tamarind {
namespace {

constexpr SQLSMALLINT kInfoTextSize = 256;
constexpr SQLLEN kAnswerSize = 1024;  // sql_mode lists every mode by name

bool EqualIgnoringCase(const char* a, const char* b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (upper(*a) != upper(*b)) return false;
  }
  return *a == *b;
}

// The first column of the first row of `query` into `answer`; false when it cannot be read.
bool AskServer(SQLHDBC hdbc, const char* query, char* answer, SQLLEN size) {
  answer[0] = '\0';
  SQLHSTMT statement = SQL_NULL_HSTMT;
  // Without a statement there is nothing to free; past this point every outcome reaches the
  // SQLFreeStmt below.
  if (!OdbcSucceeded(SQLAllocStmt(hdbc, &statement))) return false;
  SQLLEN length = 0;
  bool read = OdbcSucceeded(SQLExecDirect(
                  statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query)), SQL_NTS)) &&
              OdbcSucceeded(SQLFetch(statement)) &&
              OdbcSucceeded(SQLGetData(statement, 1, SQL_C_CHAR, answer, size, &length)) &&
              length != SQL_NULL_DATA;
  if (read) TerminateReturnedText(answer, static_cast<SQLSMALLINT>(size), length);
  SQLFreeStmt(statement, SQL_DROP);
  return read;
}

}  // namespace

void AskLiteralRules(Connection* connection) {
  connection->literalRulesOnce = 1;
  TextLiteralRules rules;
  char dbms[kInfoTextSize];
  ReadInfoText(connection->hdbc, SQL_DBMS_NAME, dbms, kInfoTextSize);
  char likeEscape[kInfoTextSize];
  ReadInfoText(connection->hdbc, SQL_LIKE_ESCAPE_CLAUSE, likeEscape, kInfoTextSize);
  bool hasLikeEscape = likeEscape[0] == 'Y' || likeEscape[0] == 'y';
  rules.likeEscape = hasLikeEscape ? LikeEscapeForm::kOdbc : LikeEscapeForm::kNone;

  char answer[kAnswerSize];
  if (EqualIgnoringCase(dbms, "MariaDB") || EqualIgnoringCase(dbms, "MySQL")) {
    // A driver that reports no LIKE escape keeps kNone here too; only the form changes.
    if (hasLikeEscape) rules.likeEscape = LikeEscapeForm::kNative;
    // The answer is searched only when it was read. STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES gives
    // false; an empty mode list or a failed query gives true.
    rules.backslashEscapes =
        !AskServer(connection->hdbc, "SELECT @@SESSION.sql_mode", answer, sizeof answer) ||
        std::strstr(answer, "NO_BACKSLASH_ESCAPES") == nullptr;
  } else if (EqualIgnoringCase(dbms, "SQLite")) {
    rules.timestampsAsText = true;
  } else if (EqualIgnoringCase(dbms, "PostgreSQL")) {
    // Only an answer of on, in either case, gives false; off or a failed query gives true.
    rules.backslashEscapes =
        !AskServer(connection->hdbc, "SHOW standard_conforming_strings", answer, sizeof answer) ||
        !EqualIgnoringCase(answer, "on");
  }
  connection->literalRules = rules;
}

const TextLiteralRules& Connection::LiteralRules() {
  if (literalRulesOnce == 0) AskLiteralRules(this);
  return literalRules;
}

}  // namespace tamarind
