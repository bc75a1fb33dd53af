// Memo spooling: a memo column's value (a memo text, host type 13, or a picture, host type
// 14) of the current result row copied chunk by chunk into the binding's MemoSpool while the
// row is read; the host's field gets the MemoRef that memo_fields.h reads the value back by.
#ifndef TAMARIND_READING_MEMO_SPOOLING_H_
#define TAMARIND_READING_MEMO_SPOOLING_H_

#include <sql.h>

#include <cstddef>
#include <cstdint>

#include "query/read_forms.h"
#include "tamarind/host_records.h"

namespace tamarind {

struct ColumnBinding;
struct DataFile;


// Reads the memo column of recurring binding `bindingIndex` (1-based; `binding` is that
// entry) chunk by chunk into its MemoSpool and writes the MemoRef (length, position of the
// first byte, bindingIndex) at the binding's bufferOffset. A NULL or empty value gives
// length 0 and position 0. A picture (host type 14) longer than one chunk whose first chunk
// holds no bitmap signature is cut after that chunk. Returns 0; 7 when the binding has no
// spool; an SQLGetData failure's ReportOdbcResult; 9 with "ODBC error: " and the spool file's
// path (or the directory in which none could be made) when the value cannot be written whole
// (a full or read-only disk). After a failure the spool is cut back to the values before this
// one and the field holds an empty reference (length 0), so no reference points at part of a
// value.
PhysResult SpoolMemoColumn(DataFile* dataFile, const ColumnBinding& binding, uint16_t bindingIndex,
                           uint8_t* recurringRecord, char* errorText);

// The position (0 to 99) of the first "B" directly followed by "M" among the first `length`
// bytes, or -1.
int16_t FindBitmapSignature(const uint8_t* bytes, size_t length);

}  // namespace tamarind

#endif  // TAMARIND_READING_MEMO_SPOOLING_H_
