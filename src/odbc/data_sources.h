// The data-source list the host offers as servers: every data source of the driver manager,
// presented as "ODBC - " (string 100) and its name.
#ifndef TAMARIND_ODBC_DATA_SOURCES_H_
#define TAMARIND_ODBC_DATA_SOURCES_H_

#include <cstdint>

#include "tamarind/host_records.h"

namespace tamarind {

// SQLFetchDatabaseNameVer17: fills names[0 .. *count - 1] with new strings (plug-in heap,
// released by FreeDatabaseNames), at most maxCount of them, in the driver manager's order.
// With a non-empty filter a data source is kept when the filter contains its name or its name
// contains the filter (case-sensitive). Returns 0, or 2 when the environment or a string
// cannot be allocated (the entries already stored stay valid).
PhysResult FetchDatabaseNames(char** names, uint16_t maxCount, uint16_t* count,
                              const char* filter);

// SQLFreeDatabaseNameVer17: frees names[0 .. count - 1] and sets each slot to null.
void FreeDatabaseNames(char** names, uint16_t count);

}  // namespace tamarind

#endif  // TAMARIND_ODBC_DATA_SOURCES_H_
