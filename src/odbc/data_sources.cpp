/*
 * Lists the data sources that the ODBC driver manager reports, as newly allocated names with a
 * prefix from the plug-in's string resources. One enumeration loop passes each name through the
 * filter into the caller's array. The entries then belong to the caller, who hands them back with
 * their count to be freed.
 */
#include "odbc/data_sources.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

#include "odbc/info_text.h"
#include "platform/wait_cursor.h"
#include "resources/resource_instance.h"
#include "odbc/result_codes.h"
#include "support/memory.h"
#include "resources/string_ids.h"

namespace tamarind {
namespace {

constexpr int kTextSize = 256;

// Matches by case-sensitive substring in either direction: the filter "Sales;HR" keeps "HR", and
// the filter "Sales" keeps "Sales2".
bool KeptByFilter(const char* name, const char* filter) {
  if (filter == nullptr || filter[0] == '\0') return true;
  return std::strstr(filter, name) != nullptr || std::strstr(name, filter) != nullptr;
}

}  // namespace

PhysResult FetchDatabaseNames(char** names, uint16_t maxCount, uint16_t* count,
                              const char* filter) {
  *count = 0;
  platform::ScopedWaitCursor waitCursor;
  // The list uses an environment of its own, for this call only.
  SQLHENV henv = SQL_NULL_HENV;
  if (!OdbcSucceeded(SQLAllocEnv(&henv))) return kPhysOutOfMemory;
  char prefix[kTextSize];
  size_t prefixLength = static_cast<size_t>(LoadPluginString(kDataSourcePrefix, prefix, 255));

  PhysResult result = kPhysSuccess;
  SQLCHAR name[kTextSize];
  SQLCHAR description[kTextSize];  // the driver's name: read and not used
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT descriptionLength = 0;
  SQLRETURN rc = SQLDataSources(henv, SQL_FETCH_FIRST, name, kTextSize - 1, &nameLength,
                                description, kTextSize - 1, &descriptionLength);
  while (OdbcSucceeded(rc)) {
    char* text = reinterpret_cast<char*>(name);
    TerminateReturnedText(text, kTextSize - 1, nameLength);
    // Tested before storing, so a full array ends the list with success and a maxCount of 0 stores
    // nothing.
    if (*count >= maxCount) break;
    if (KeptByFilter(text, filter)) {
      size_t length = std::strlen(text);
      char* entry = static_cast<char*>(Allocate(prefixLength + length + 1));
      if (entry == nullptr) {
        // Names stored earlier stay in the array and in *count, so FreeDatabaseNames can still
        // release them.
        result = kPhysOutOfMemory;
        break;
      }
      std::memcpy(entry, prefix, prefixLength);
      // The extra byte is the terminator; the prefix is copied without one.
      std::memcpy(entry + prefixLength, text, length + 1);
      names[(*count)++] = entry;
    }
    rc = SQLDataSources(henv, SQL_FETCH_NEXT, name, kTextSize - 1, &nameLength, description,
                        kTextSize - 1, &descriptionLength);
  }
  SQLFreeEnv(henv);
  return result;
}

void FreeDatabaseNames(char** names, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    Release(names[i]);
    names[i] = nullptr;
  }
}

}  // namespace tamarind
