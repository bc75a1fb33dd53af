// Record reading: one data file's share of the current result row delivered into the host's
// record buffers, the row fetched by the first data file of the query.
#ifndef TAMARIND_READING_RECORD_READING_H_
#define TAMARIND_READING_RECORD_READING_H_

#include <cstdint>

#include "tamarind/host_records.h"

namespace tamarind {

struct DataFile;

// SQLReadNextRecurringRecord. The host calls it for the query's data files in query order
// for every row: the first data file fetches the row, each one reads its recurring columns
// (a stored procedure's result: all its columns, into both records), and the last one also
// reads the flat record. *recordRead becomes 1 when a record was delivered, else 0;
// *reserved is always 0 (either may be null).
//
// Results: 0 when a record was delivered, and also at the end of the data (SQL_NO_DATA_FOUND,
// a statement without a result set, or none at all after a failed lookup), when the data
// file's row limit (QueryState::maxRecords, 0 or less for none) is reached and for a data
// file without a QueryState (recordRead 0 in each); 9 with "ODBC error: " and the driver's
// message when the fetch fails (a lost server must not look like the end of the data);
// otherwise the failed conversion's result (9 with the message in errorText, also for a memo
// value that cannot be spooled; 7 for a memo column without its spool), with recordRead 0
// and the values read before it kept. The row stays fetched.
PhysResult ReadNextRecurringRecord(DataFile* dataFile, uint8_t* recurringRecord,
                                   int16_t* recurringNullFlags, uint8_t* flatRecord,
                                   int16_t* flatNullFlags, int16_t* recordRead, int32_t* reserved,
                                   char* errorText);

}  // namespace tamarind

#endif  // TAMARIND_READING_RECORD_READING_H_
