// Value conversion: the column values of the current result row turned into the host's
// field forms and written into the host's record buffers. Three passes serve the reading
// exports: the table pass (recurring record, host forms), the flat pass (flat record, the
// forms ODBC delivers) and the procedure-result pass (both records, host forms).
//
// Buffers: the records are host-owned byte areas; every value goes at its binding's
// bufferOffset, which may be any byte (nothing is assumed aligned), and takes no more bytes
// than its form (listed in value_conversion.cpp). The null-flag arrays hold one signed
// 16-bit flag per binding, in binding order: 0 a value was delivered, 1 NULL or no value.
//
// Memo values (host types 13 and 14) are spooled by SpoolMemoColumn (memo_spooling.h).
//
// Every read is one SQLGetData on the data file's statement into a fixed receive area of
// the pass; nothing is allocated per row. Each pass stops at the first failure and returns
// it: 9 (ReportOdbcResult, message in errorText) for an SQLGetData that failed, 7 for a memo
// binding without its spool. Values written before the failure stay written.
#ifndef TAMARIND_READING_VALUE_CONVERSION_H_
#define TAMARIND_READING_VALUE_CONVERSION_H_

#include <sql.h>

#include <cstdint>

#include "tamarind/host_records.h"

namespace tamarind {

struct ColumnBinding;
struct DataFile;

// The table pass: each recurring binding of the data file's QueryState into the recurring
// record, in the host's forms (numbers times 100, dates as day numbers, timestamps as text,
// memo values spooled and referenced by a MemoRef).
PhysResult ReadRecurringFields(DataFile* dataFile, uint8_t* recurringRecord,
                               int16_t* recurringNullFlags, char* errorText);

// The flat pass: each flat binding into the flat record, in the form ODBC delivers it
// (numbers unscaled, decimals as text, dates and timestamps as ODBC structures). Does nothing
// for a stored procedure (kFileKindProcedure).
PhysResult ReadFlatFields(DataFile* dataFile, uint8_t* flatRecord, int16_t* flatNullFlags,
                          char* errorText);

// The procedure-result pass: columns 1 to QueryState::fieldCount, each read at most once and
// delivered to its recurring binding and, for the last data file of the query, to its flat
// binding (columnNumber equals fieldNumber in both). Both records get host forms. A column
// with neither binding is not read.
PhysResult ReadProcedureFields(DataFile* dataFile, uint8_t* recurringRecord,
                               int16_t* recurringNullFlags, uint8_t* flatRecord,
                               int16_t* flatNullFlags, char* errorText);


}  // namespace tamarind

#endif  // TAMARIND_READING_VALUE_CONVERSION_H_
