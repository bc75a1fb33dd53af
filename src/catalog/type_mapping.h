// How an ODBC column becomes a field of the host: its host type, the bytes it takes in the
// host's record and the column size the plug-in reports for it.
#ifndef TAMARIND_CATALOG_TYPE_MAPPING_H_
#define TAMARIND_CATALOG_TYPE_MAPPING_H_

#include <cstdint>

namespace tamarind {

struct DataFile;

// Maps `sqlType` with the column size given in `columnSize` (and handed back changed where
// the mapping says so). Depends on the data file's connection (R:BASE, the type table for
// codes outside the ODBC 2 set, the unsigned and money flags) and its timestampAsText.
// VARCHAR columns from the limit in string 101 ("256") on become memos.
void MapSqlType(const DataFile& dataFile, int16_t sqlType, int16_t* hostType,
                int16_t* hostLength, int32_t* columnSize);

}  // namespace tamarind

#endif  // TAMARIND_CATALOG_TYPE_MAPPING_H_
