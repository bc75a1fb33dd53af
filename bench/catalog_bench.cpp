// Catalog: the table name list of kCatalogTables tables (FetchTableNameList) against a raw loop
// that makes the same SQLTables call and reads the same four columns into the same areas; and the
// field information of the kWideColumns-column table (FetchDataFileInfo) against a raw loop of the
// same SQLColumns call and reads.
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "catalog/data_file.h"
#include "catalog/field_info.h"
#include "catalog/table_list.h"
#include "parts.h"
#include "support/memory.h"

namespace tamarind::bench {
namespace {

constexpr int kFieldInfoRounds = 7;
// The plug-in's areas for SQLTables columns and column names (table_list.cpp, field_info.cpp).
constexpr SQLLEN kTablesColumnSize = 255;
// RawColumns passes one byte less than this, 255, as the size of its name area.
constexpr SQLLEN kNameSize = 256;

// Fills the caller's parallel arrays, whose size goes over as a 16-bit number; the 20100 entries
// used here fit. The names have to be given back with FreeTableNameList. Only the call itself is
// timed.
int32_t PluginTableList(Connection* connection, std::vector<char*>& names,
                        std::vector<int16_t>& kinds, double* seconds) {
  TableListOptions options = {};
  options.listTables = 1;
  int32_t count = 0;
  char errorText[256] = "";
  double start = Now();
  PhysResult result =
      FetchTableNameList(connection, names.data(), kinds.data(),
                         static_cast<uint16_t>(names.size()), &count, &options, errorText);
  *seconds = Now() - start;
  if (result != 0) Fail("the table name list failed: " + std::string(errorText));
  return count;
}

int32_t RawTableList(SQLHDBC hdbc, double* seconds) {
  char parts[4][kTablesColumnSize];
  // Restricts the list to tables, as listTables does on the other side. The length passed leaves
  // out the terminator, so 7 characters count, quotes included.
  char types[] = "'TABLE'";
  int32_t count = 0;
  double start = Now();
  SQLHSTMT hstmt = SQL_NULL_HSTMT;
  SQLAllocStmt(hdbc, &hstmt);
  SQLRETURN rc = SQLTables(hstmt, nullptr, 0, nullptr, 0, nullptr, 0,
                           reinterpret_cast<SQLCHAR*>(types), sizeof types - 1);
  if (!SQL_SUCCEEDED(rc)) Fail("SQLTables failed: " + StatementMessage(hstmt));
  // An error ends the loop just as the end of the rows does; the caller's CheckCount then notices
  // the missing rows.
  while (SQL_SUCCEEDED(SQLFetch(hstmt))) {
    // By the ODBC standard these are catalog, schema, table name and table type. Each row
    // overwrites the areas, so the raw side keeps nothing.
    for (SQLUSMALLINT column = 1; column <= 4; ++column) {
      SQLLEN length = 0;
      SQLGetData(hstmt, column, SQL_C_CHAR, parts[column - 1], kTablesColumnSize, &length);
    }
    ++count;
  }
  SQLFreeStmt(hstmt, SQL_DROP);
  *seconds = Now() - start;
  return count;
}

int32_t RawColumns(SQLHDBC hdbc) {
  char name[kNameSize];
  // A writable array, because SQLColumns takes a non-const pointer. The argument is a search
  // pattern, and this name contains no wildcard.
  char table[] = "wide";
  SQLSMALLINT sqlType = 0;
  SQLINTEGER length = 0;
  SQLSMALLINT scale = 0;
  int32_t count = 0;
  SQLHSTMT hstmt = SQL_NULL_HSTMT;
  SQLAllocStmt(hdbc, &hstmt);
  SQLRETURN rc = SQLColumns(hstmt, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(table),
                            SQL_NTS, nullptr, 0);
  if (!SQL_SUCCEEDED(rc)) Fail("SQLColumns failed: " + StatementMessage(hstmt));
  while (SQL_SUCCEEDED(SQLFetch(hstmt))) {
    SQLLEN indicator = 0;
    // Column name, data type, buffer length and decimal digits, read in ascending order because
    // some drivers allow no going back within a row. The numeric types have a fixed size, so their
    // buffer length of 0 is ignored.
    SQLGetData(hstmt, 4, SQL_C_CHAR, name, kNameSize - 1, &indicator);
    SQLGetData(hstmt, 5, SQL_C_SHORT, &sqlType, 0, &indicator);
    SQLGetData(hstmt, 8, SQL_C_LONG, &length, 0, &indicator);
    SQLGetData(hstmt, 9, SQL_C_SHORT, &scale, 0, &indicator);
    ++count;
  }
  SQLFreeStmt(hstmt, SQL_DROP);
  return count;
}

// A time counts only if both sides handled the full set, so a short list stops the run, for
// example with "the raw loop listed: 19999, not 20000".
void CheckCount(int32_t count, int32_t expected, const char* what) {
  if (count != expected) {
    Fail(std::string(what) + ": " + std::to_string(count) + ", not " + std::to_string(expected));
  }
}

void MeasureTableList() {
  Session session(kCatalogDsn);
  // Room for more names than there are, so that the list is never cut.
  std::vector<char*> names(kCatalogTables + 100, nullptr);
  std::vector<int16_t> kinds(names.size(), 0);
  // Larger than a real measurement, so the first round replaces it.
  double pluginBest = 1e30;
  double rawBest = 1e30;
  double releaseBest = 1e30;
  uint64_t allocations = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (int side = 0; side < 2; ++side) {
      double seconds = 0;
      // The sides swap places each round: plug-in first in rounds 0 and 2, raw loop first in round
      // 1. Neither side always profits from caches the other has warmed.
      if ((round + side) % 2 == 0) {
        uint64_t before = allocation::CallCount();
        int32_t count = PluginTableList(session.connection(), names, kinds, &seconds);
        // Overwritten each time, so the figure reported is that of the last plug-in run, not of
        // the fastest one.
        allocations = allocation::CallCount() - before;
        CheckCount(count, kCatalogTables, "the plug-in listed");
        pluginBest = std::min(pluginBest, seconds);
        double start = Now();
        // Releases this round's names before the next round fills the same array. It is timed on
        // its own and is not part of the list time.
        FreeTableNameList(names.data(), count);
        releaseBest = std::min(releaseBest, Now() - start);
        Note("table name list, plug-in: " + std::to_string(seconds) + " s");
      } else {
        CheckCount(RawTableList(session.hdbc(), &seconds), kCatalogTables, "the raw loop listed");
        rawBest = std::min(rawBest, seconds);
        Note("table name list, raw loop: " + std::to_string(seconds) + " s");
      }
    }
  }
  Emit("catalog.tables", kCatalogTables);
  Emit("catalog.list_plugin_seconds", pluginBest);
  Emit("catalog.list_raw_seconds", rawBest);
  Emit("catalog.list_release_seconds", releaseBest);
  Emit("catalog.list_allocations", static_cast<double>(allocations));
}

void MeasureFieldInfo() {
  Session session(kQueryDsn);
  // Opened once, outside the timing. The rounds fetch into a separate `info`, so the description
  // held by `wide` stays untouched.
  Table wide(session.connection(), "wide");
  CheckCount(wide.info()->fieldCount, kWideColumns, "the wide table's fields");
  double pluginBest = 1e30;
  double rawBest = 1e30;
  uint64_t allocations = 0;
  for (int round = 0; round < kFieldInfoRounds; ++round) {
    for (int side = 0; side < 2; ++side) {
      if ((round + side) % 2 == 0) {
        DataFileInfo* info = nullptr;
        char errorText[256] = "";
        // The counter is read outside the timed span, and the result is checked and freed only
        // after both figures are taken.
        uint64_t before = allocation::CallCount();
        double start = Now();
        PhysResult result = FetchDataFileInfo(wide.dataFile(), &info, errorText);
        double seconds = Now() - start;
        allocations = allocation::CallCount() - before;
        if (result != 0 || info == nullptr) Fail(std::string("field information: ") + errorText);
        CheckCount(info->fieldCount, kWideColumns, "the plug-in described");
        FreeDataFileInfo(&info);
        pluginBest = std::min(pluginBest, seconds);
      } else {
        double start = Now();
        // The check falls within the timed span but is a single comparison when the count is
        // right; its message is built only on failure.
        CheckCount(RawColumns(session.hdbc()), kWideColumns, "the raw loop described");
        rawBest = std::min(rawBest, Now() - start);
      }
    }
  }
  Emit("catalog.columns", kWideColumns);
  Emit("catalog.fields_plugin_seconds", pluginBest);
  Emit("catalog.fields_raw_seconds", rawBest);
  Emit("catalog.fields_allocations", static_cast<double>(allocations));
}

}  // namespace

// Needs UseData beforehand, as both measurements log on. Each has its own Session, so the catalog
// database is logged off before the query database is opened.
void RunCatalogBenchmark() {
  MeasureTableList();
  MeasureFieldInfo();
}

}  // namespace tamarind::bench
