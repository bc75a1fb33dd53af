#include "query/count_estimate.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>

#include "catalog/data_file.h"
#include "odbc/connection.h"
#include "platform/platform.h"
#include "platform/wait_cursor.h"
#include "resources/resource_instance.h"
#include "odbc/result_codes.h"
#include "query/parameter_list.h"
#include "query/query_input.h"
#include "query/query_state.h"
#include "query/statement_assembly.h"
#include "support/memory.h"
#include "resources/string_ids.h"

namespace tamarind {
namespace {

constexpr char kCountExpression[] = " COUNT(*) ";
constexpr int kResourceTextSize = 128;     // each string is loaded into this many bytes
// wsprintf never fills more than 1024 bytes, so the question always fits, whatever widths
// string 109 asks for.
constexpr size_t kQuestionSize = 1024;

size_t Length(const char* text) { return text != nullptr ? std::strlen(text) : 0; }

// Executes the count statement on `hstmt` and adds column 1 of every row into *sum. False
// when a call fails; the end of the rows (SQL_NO_DATA_FOUND) is no failure.
bool ExecuteAndSum(const QueryInput& query, SQLHSTMT hstmt, char* text,
                   const ParameterList& parameters, uint32_t* sum) {
  SQLCHAR* sql = reinterpret_cast<SQLCHAR*>(text);
  if (parameters.count == 0) {
    if (!OdbcSucceeded(SQLExecDirect(hstmt, sql, SQL_NTS))) return false;
  } else {
    if (!OdbcSucceeded(SQLPrepare(hstmt, sql, SQL_NTS))) return false;
    char scratch[kErrorTextLimit];  // where a message goes when the caller gave no buffer
    char* errorText = query.errorText != nullptr ? query.errorText : scratch;
    if (BindParameters(query.connection, hstmt, parameters, errorText) != kPhysSuccess) {
      return false;
    }
    if (!OdbcSucceeded(SQLExecute(hstmt))) return false;
  }
  uint32_t total = 0;
  SQLRETURN fetched;
  while (OdbcSucceeded(fetched = SQLFetch(hstmt))) {
    SQLINTEGER value = 0;  // stays 0 for a NULL count
    SQLLEN indicator = 0;
    SQLRETURN got = SQLGetData(hstmt, 1, SQL_C_LONG, &value, 0, &indicator);
    if (got == SQL_NO_DATA_FOUND) continue;
    // A count that cannot be read would make the total too small: no estimate rather than a
    // wrong one.
    if (!OdbcSucceeded(got)) return false;
    total += static_cast<uint32_t>(value);  // unsigned: wraps like the 32-bit count it is
  }
  if (fetched != SQL_NO_DATA_FOUND) return false;
  *sum = total;
  return true;
}

// Steps of the count that may fail; false skips the estimate. Nothing stays allocated and the
// cursor is back as it was when this returns.
bool CountRecords(const QueryInput& query, const ClauseTexts& texts,
                  const ParameterList& parameters, uint32_t* sum) {
  if (query.connection == nullptr) return false;
  char noOrderBy[1] = "";
  ClauseTexts countTexts;
  countTexts.selectList = kCountExpression;
  countTexts.fromText = texts.fromText;
  countTexts.linkConditions = texts.linkConditions;
  countTexts.selectionConditions = texts.selectionConditions;
  countTexts.orderByList = noOrderBy;
  ClauseLengths lengths;
  lengths.selectList = Length(kCountExpression);
  lengths.fromText = Length(texts.fromText);
  lengths.linkConditions = Length(texts.linkConditions);
  lengths.selectionConditions = Length(texts.selectionConditions);
  size_t size = StatementSize(lengths, MeasureStatementAllowance(query));
  OwnedText text(static_cast<char*>(Allocate(size)));
  if (text.get() == nullptr) return false;
  if (AssembleStatement(query, countTexts, text.get(), size) != kPhysSuccess) return false;

  // A statement of its own, not one of the data files' holders: the query's statement is
  // allocated later, on the first table.
  SQLHSTMT hstmt = SQL_NULL_HSTMT;
  if (!OdbcSucceeded(SQLAllocStmt(query.connection->hdbc, &hstmt))) return false;
  platform::ScopedWaitCursor waitCursor;
  bool counted = ExecuteAndSum(query, hstmt, text.get(), parameters, sum);
  SQLFreeStmt(hstmt, SQL_DROP);
  return counted;
}

// True when `format` reads no argument but one integer: only then may wsprintf format it
// with the count. String 109 may come from a language resource module, which is not trusted
// to that extent; a %s or a second conversion would read what was never passed.
bool FormatsOneCountAtMost(const char* format) {
  int conversions = 0;
  for (const char* c = format; *c != '\0'; ++c) {
    if (*c != '%') continue;
    ++c;
    if (*c == '%') continue;
    while (*c == '-' || *c == '0' || *c == '#') ++c;
    while (*c >= '0' && *c <= '9') ++c;
    if (*c == '.') {
      ++c;
      while (*c >= '0' && *c <= '9') ++c;
    }
    if (*c == 'l' || *c == 'h') ++c;
    if (*c == '\0' || std::strchr("diuxX", *c) == nullptr) return false;
    ++conversions;
  }
  return conversions <= 1;
}

// Asks whether the query shall run although it returns `count` records; false for No.
bool UserProceeds(uint32_t count) {
  char format[kResourceTextSize];
  LoadPluginString(kCountQuestionString, format, sizeof format);
  if (!FormatsOneCountAtMost(format)) {
    // The plug-in's own string instead of the language module's.
    platform::LoadStringA(Resources().pluginModule, kCountQuestionString, format, sizeof format);
    if (!FormatsOneCountAtMost(format)) std::strcpy(format, "%lu");
  }
  char caption[kResourceTextSize];
  LoadPluginString(kCountCaptionString, caption, sizeof caption);
  char question[kQuestionSize];
  platform::wsprintfA(question, format, static_cast<DWORD>(count));
  int answer = platform::MessageBoxA(platform::GetActiveWindow(), question, caption,
                                     MB_YESNO | MB_ICONQUESTION);
  // Only Yes runs the query. Escape and the close box answer IDCANCEL (wine's Yes/No box
  // does), and a box that could not be shown answers 0: none of them is a Yes.
  return answer == IDYES;
}

}  // namespace

PhysResult EstimateRecordCount(const QueryInput& query, const ClauseTexts& texts,
                               const ParameterList& parameters) {
  if (query.display || query.hostRecord == nullptr) return kPhysSuccess;
  const HostOptions* options = query.hostRecord->hostOptions;
  if (options == nullptr || options->countEstimateEnabled == 0) return kPhysSuccess;
  uint16_t threshold = options->countWarningThreshold;

  uint32_t count = 0;
  if (!CountRecords(query, texts, parameters, &count)) return kPhysSuccess;
  if (count > threshold && !UserProceeds(count)) return kPhysNoMoreData;
  for (uint16_t i = 0; i < query.tableCount; ++i) {
    DataFile* dataFile = query.dataFiles != nullptr ? query.dataFiles[i] : nullptr;
    if (dataFile != nullptr && dataFile->queryState != nullptr) {
      dataFile->queryState->estimatedCount = static_cast<uint16_t>(count & 0xFFFF);
    }
  }
  return kPhysSuccess;
}

}  // namespace tamarind
