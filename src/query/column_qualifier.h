// How a column of a table is qualified in the generated SQL: by the table's alias (adapted
// to the driver's correlation-name rules) or, when the driver takes no correlation names, by
// the table name itself.
#ifndef TAMARIND_QUERY_COLUMN_QUALIFIER_H_
#define TAMARIND_QUERY_COLUMN_QUALIFIER_H_

#include <cstddef>
#include <cstdint>

#include "tamarind/host_records.h"

namespace tamarind {

struct DataFile;
struct QueryInput;

constexpr size_t kQualifierSize = 256;

// Writes the qualifier of a column of `dataFile` whose table the host calls `alias` into
// `output` (kQualifierSize bytes); *aliasUsed tells whether it is an alias. By the
// connection's CorrelationNameSupport:
//   0 (none):      the whole table name in the data file's identifier quote; not an alias;
//   1 (different): the alias, its last character dropped when it is MaxTableNameLength long,
//                  then "1" (Orders gives Orders1);
//   otherwise:     the alias.
// Results: 0; 2 when the table name cannot be split for lack of memory; 7 when the alias is
// missing (null or empty where an alias is written) or the qualifier does not fit the area,
// rather than a qualifier cut inside its quotes.
PhysResult ColumnQualifier(Connection* connection, const char* alias, const DataFile& dataFile,
                           char* output, bool* aliasUsed);

// The data file whose info's tableAlias equals `alias` (case-sensitive), the first in table
// order; null when none does.
DataFile* FindDataFileByAlias(const QueryInput& query, const char* alias);

// The data file whose columns qualify a column of the table the host calls `alias` in link
// conditions, selection conditions and the ORDER BY list: the first table, or with no
// correlation names the table of that alias. Null (the build then answers 7) when none is
// found.
DataFile* QualifyingDataFile(const QueryInput& query, const char* alias);

}  // namespace tamarind

#endif  // TAMARIND_QUERY_COLUMN_QUALIFIER_H_
