// The options dialog of the table name list, FETCH_OPTIONS_DLG: which kinds of object to
// list and the LIKE patterns for object and owner names, edited by the user before listing.
#ifndef TAMARIND_CATALOG_TABLE_LIST_OPTIONS_H_
#define TAMARIND_CATALOG_TABLE_LIST_OPTIONS_H_

#include "tamarind/host_records.h"

namespace tamarind {

// Control ids of FETCH_OPTIONS_DLG (src/resources/dialogs.inc).
enum FetchOptionsControl : int {
  kOwnerPatternEdit = 4100,      // "Creator LIKE:"
  kTableNamePatternEdit = 4101,  // "Table Name LIKE:"
  kTablesBox = 4200,
  kViewsBox = 4201,
  kSystemTablesBox = 4202,
  kSynonymsBox = 4303,
  kProceduresBox = 4304,
};

// Most characters a pattern keeps from the dialog's edit (the record's fields hold 129
// bytes; the edit is read into 128).
constexpr int kPatternEditLimit = 127;

// Shows FETCH_OPTIONS_DLG (from the resource instance, owned by the active window) with the
// five kind flags and the two patterns of `options`. OK: the flags become 1 or 0 as the boxes
// are ticked, the patterns the edits' texts (at most kPatternEditLimit characters, always
// terminated), and the result is 0. Cancel, or a dialog that cannot be shown: 6 and the
// record is left as it was. Nothing but the five flags and the two patterns' texts (up to
// and including their terminators) is ever written; showOptionsDialog, the words at 272
// and 274 and the unused bytes stay.
//
// The dialog works on one process-wide copy of the choices, so only one can be shown at a
// time (it is modal, and the host calls from its user-interface thread only).
PhysResult ShowTableListOptions(TableListOptions* options);

}  // namespace tamarind

#endif  // TAMARIND_CATALOG_TABLE_LIST_OPTIONS_H_
