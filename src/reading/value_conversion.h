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
// Every read is one SQLGetData on the data file's statement into a fixed receive area of
// the pass; nothing is allocated per row. Each pass stops at the first failure and returns
// it: 9 (ReportOdbcResult, message in errorText) for an SQLGetData that failed, 7 for a memo
// binding without its spool. Values written before the failure stay written.
#ifndef TAMARIND_READING_VALUE_CONVERSION_H_
#define TAMARIND_READING_VALUE_CONVERSION_H_

#include <sql.h>

#include <cstddef>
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
// for a stored procedure (fileKind 2).
PhysResult ReadFlatFields(DataFile* dataFile, uint8_t* flatRecord, int16_t* flatNullFlags,
                          char* errorText);

// The procedure-result pass: columns 1 to QueryState::fieldCount, each read at most once and
// delivered to its recurring binding and, for the last data file of the query, to its flat
// binding (columnNumber equals fieldNumber in both). Both records get host forms. A column
// with neither binding is not read.
PhysResult ReadProcedureFields(DataFile* dataFile, uint8_t* recurringRecord,
                               int16_t* recurringNullFlags, uint8_t* flatRecord,
                               int16_t* flatNullFlags, char* errorText);

// The host's day number of a calendar date (the Julian day number less one): Julian calendar
// before 1582-10-15, Gregorian from then on. -1 for a year before -4713, a month outside 1 to
// 12 or a day outside the month.
int32_t DateToDayNumber(int16_t year, uint16_t month, uint16_t day);

// Writes yyyy/mm/dd hh:mm:ss.ff (22 characters) and a terminator into `text` (at least 23
// bytes); ff is the fraction (billionths) in hundredths, truncated. A field beyond its digits
// keeps its last digits, so the text is always 22 characters.
constexpr size_t kTimestampTextSize = 23;
void FormatTimestamp(const TIMESTAMP_STRUCT& stamp, char* text);

// Reads the memo column of recurring binding `bindingIndex` (1-based; `binding` is that
// entry) chunk by chunk into its MemoSpool and writes the MemoRef (length, position of the
// first byte, bindingIndex) at the binding's bufferOffset. A NULL or empty value gives
// length 0 and position 0. A picture (host type 14) longer than one chunk whose first chunk
// holds no bitmap signature is cut after that chunk. Returns 0; 7 when the binding has no
// spool; an SQLGetData failure's ReportOdbcResult.
PhysResult SpoolMemoColumn(DataFile* dataFile, const ColumnBinding& binding, uint16_t bindingIndex,
                           uint8_t* recurringRecord, char* errorText);

// The position (0 to 99) of the first "B" directly followed by "M" among the first `length`
// bytes, or -1.
int16_t FindBitmapSignature(const uint8_t* bytes, size_t length);

}  // namespace tamarind

#endif  // TAMARIND_READING_VALUE_CONVERSION_H_
