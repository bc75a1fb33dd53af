// The row limit of the host's profile: reading stops after that many records of a table.
#ifndef TAMARIND_QUERY_ROW_LIMIT_H_
#define TAMARIND_QUERY_ROW_LIMIT_H_

#include <cstdint>

namespace tamarind {

struct DataFile;

// "MaxNumOfRecordsToRead" in section "Tamarind Reports" of the host's profile (vellum.ini):
// 0, negative or missing means none.
int32_t ProfileRowLimit();

// Gives the reading state of each of the `count` data files (those that have one) the
// profile's row limit, with no record delivered yet. The profile is read once.
void ApplyRowLimit(DataFile* const* dataFiles, uint16_t count);

}  // namespace tamarind

#endif  // TAMARIND_QUERY_ROW_LIMIT_H_
