// How the SELECT list, the FROM text and the link conditions name tables and columns: table
// references split and quoted with the data file's own naming facts, column references as
// qualifier "." quoted column name, and the host's aliases as each pass sees them.
#ifndef TAMARIND_QUERY_TABLE_REFERENCE_H_
#define TAMARIND_QUERY_TABLE_REFERENCE_H_

#include <cstdint>

#include "tamarind/host_records.h"

namespace tamarind {

class ClauseText;
struct DataFile;
struct QueryInput;

// Position of `info` in query.infos, matched by identity (links name their tables by the
// DataFileInfo pointers of the query); -1 when the record is not one of the query's.
int32_t IndexOfInfo(const QueryInput& query, const DataFileInfo* info);

// The alias of `info` as this pass writes it. The writing pass first passes the host's
// alias through the alias sanitiser in place, in the host's record; the measuring pass
// leaves it alone. The sanitiser never lengthens a text, so a length measured from the
// unsanitised alias is never short.
const char* AliasForPass(const ClauseText& text, DataFileInfo* info);

// Appends `name` enclosed in `quote` as one name: nothing is split off and every occurrence
// of the quote inside the name is doubled ("a""b"), so a name cannot end its quoting early.
// With an empty quote the name is written as it is. Null texts count as empty.
void AppendQuotedName(ClauseText& text, const char* name, const char* quote);

// Writes ColumnQualifier's output for `alias` into `qualifier` (kQualifierSize bytes) and
// answers 0 with *aliasUsed set, or 2 when the qualifier could not be made for lack of
// memory (ColumnQualifier then leaves its output empty).
PhysResult MakeQualifier(Connection* connection, const char* alias, const DataFile& dataFile,
                         char* qualifier, bool* aliasUsed);

// Appends the qualifier of `alias` (ColumnQualifier with `qualifying`), ".", and
// `columnName` quoted with `quote`. Returns 0, or 2 when memory runs out.
PhysResult AppendColumnReference(ClauseText& text, Connection* connection, const char* alias,
                                 const DataFile& qualifying, const char* columnName,
                                 const char* quote);

// Appends the table reference of `dataFile`: its tableName split and quoted by
// AppendQualifiedName with the data file's identifierQuote, ownerNamesSupported,
// qualifierNamesSupported, dbmsIsOracle (qualifier at the end) and qualifierSeparator. Both
// passes compose the same text, so the measured length is exact. Returns 0, or 2 when the
// name cannot be split for lack of memory.
PhysResult AppendTableReference(ClauseText& text, const DataFile& dataFile);

// One table of the FROM text: the table reference, then " " and the alias when the driver
// takes correlation names, or a lone " " when it does not. `info` is the table's own record
// (its alias is sanitised in the writing pass). Returns 0 or 2.
PhysResult AppendFromItem(ClauseText& text, Connection* connection, const DataFile& dataFile,
                          DataFileInfo* info);

}  // namespace tamarind

#endif  // TAMARIND_QUERY_TABLE_REFERENCE_H_
