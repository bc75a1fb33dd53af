// The table name list: the objects of a data source that a report can be built on, read
// from the ODBC catalog functions SQLTables and SQLProcedures, as names the open exports
// take back. What is listed is chosen by the host's TableListOptions (optionally edited in
// the options dialog first, table_list_options.h).
#ifndef TAMARIND_CATALOG_TABLE_LIST_H_
#define TAMARIND_CATALOG_TABLE_LIST_H_

#include <cstddef>
#include <cstdint>

#include "tamarind/host_records.h"

namespace tamarind {

// Room for the longest table type list, terminator included:
// 'TABLE','PROCEDURE','VIEW','SYSTEM TABLE','SYNONYM','ALIAS' (59 characters).
constexpr size_t kTableTypeListSize = 64;

// Writes the SQLTables type list for the enabled kinds into `text` (kTableTypeListSize
// bytes), items separated by commas, in this order: 'TABLE' (listTables), 'PROCEDURE'
// (listProcedures), 'VIEW' (listViews), 'SYSTEM TABLE' (listSystemTables), 'SYNONYM' and
// 'ALIAS' (both for listSynonyms). No kind enabled gives the empty text.
void BuildTableTypeList(const TableListOptions& options, char* text);

// The connection's facts that shape a listed name.
struct ListedNameRules {
  int16_t ownerNamesSupported;      // OwnerNamesSupported
  int16_t qualifierNamesSupported;  // QualifierNamesSupported
  int16_t qualifierAtEnd;           // DbmsIsOracle: the qualifier is a link after the name
  const char* separator;            // QualifierSeparator, "" when unknown
};

// Returns a new name (plug-in allocator; null when memory is short) for one catalog object:
//   - `tableType` "SYNONYM" in any case: the bare `name`;
//   - otherwise ComposeQualifiedName of the parts with no quoting, where the owner counts
//     only with ownerNamesSupported and the qualifier only with qualifierNamesSupported and
//     when it is not a file path (IsFilePath: desktop-file drivers report their directory,
//     C:\DATA, which is no part of a table name).
// Stored procedures pass their name already in the form Proc(NAME) and a null `tableType`.
// Null parts count as empty.
char* NewListedName(const ListedNameRules& rules, const char* qualifier, const char* owner,
                    const char* name, const char* tableType);

// SQLFetchTableNameListVer19. `names` and `kinds` are the host's arrays of `maxCount`
// entries; no entry at or beyond maxCount is ever written. Every name slot is set to null
// first; then one new name (plug-in allocator, released by FreeTableNameList) and its kind
// (kFileKindTable for SQLTables rows of any type, kFileKindProcedure for SQLProcedures rows)
// are stored per listed object from index 0 on, and *count receives their number.
// `options` is the host's record: with showOptionsDialog the options dialog edits it first,
// and listProcedures is cleared in it when the data source offers no procedures.
// Results:
//   0  the list (possibly empty: no kind enabled, nothing found);
//   6  the options dialog was cancelled;
//   2  no memory for a name;
//   9  an ODBC call failed: the statement allocation, the SQL_PROCEDURES question or
//      SQLTables with the driver's message in errorText; SQLProcedures without a message.
// On every failure the list is empty: names stored before are freed, their slots null and
// *count 0. A catalog row that cannot be read is skipped; a fetch error ends the list.
// The wait cursor is shown while the catalog is read and the previous one restored.
PhysResult FetchTableNameList(Connection* connection, char** names, int16_t* kinds,
                              uint16_t maxCount, int32_t* count, TableListOptions* options,
                              char* errorText);

// SQLFreeTableNameList: frees names 0 to count - 1 and sets their slots to null; a count of 0
// or less (or a null array) does nothing.
void FreeTableNameList(char** names, int32_t count);

}  // namespace tamarind

#endif  // TAMARIND_CATALOG_TABLE_LIST_H_
