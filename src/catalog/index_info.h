// Index information: the plug-in declares one single-field index per field that is not a
// long value; a lookup through it becomes a WHERE condition on that column.
#ifndef TAMARIND_CATALOG_INDEX_INFO_H_
#define TAMARIND_CATALOG_INDEX_INFO_H_

#include "tamarind/host_records.h"

namespace tamarind {

struct DataFile;

// SQLFetchDataFileIndexInfo: *out becomes a new block of kIndexInfoBlockSize bytes (the
// host's until SQLFreeDataFileIndexInfo). Stored procedures have no indexes. Results: 0; 2
// when the block cannot be allocated (*out null); 7 when an entry cannot be added (*out holds
// the entries made so far).
PhysResult FetchDataFileIndexInfo(const DataFile& dataFile, const DataFileInfo& info,
                                  IndexInfo** out);

// Frees every entry's key fields, the entries and the block; *info becomes null.
void FreeDataFileIndexInfo(IndexInfo** info);

}  // namespace tamarind

#endif  // TAMARIND_CATALOG_INDEX_INFO_H_
