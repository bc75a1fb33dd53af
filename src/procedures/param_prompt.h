// The input parameters of a stored procedure as the user sees them: found with
// SQLProcedureColumns, their values typed in the modal dialog SP_INPUTS_DLG, and the host's
// own copies of a data file's parameter list (the three parameter exports).
#ifndef TAMARIND_PROCEDURES_PARAM_PROMPT_H_
#define TAMARIND_PROCEDURES_PARAM_PROMPT_H_

#include "tamarind/host_records.h"

namespace tamarind {

class TableNameParts;

// Control ids of SP_INPUTS_DLG (src/resources/dialogs.inc).
enum ParamDialogControl : int {
  kParamGroupBox = 102,
  kParamValueEdit = 103,     // the value of the selected row, as the user edits it
  kParamUpdateButton = 104,  // writes the edit's text into the selected row
  kParamListBox = 105,       // one row per parameter: name, TAB, value text
};

// A row shows at most this many characters of a parameter's name (the list keeps it whole).
constexpr int kParamNameShown = 25;
// The value column starts this many dialog template units from the list box's left edge.
constexpr int kParamValueTabStop = 120;
// Most characters of a value taken from the edit into a row.
constexpr int kParamValueLimit = 254;

// Fills the data file's procParams with the procedure's input parameters (SQLProcedureColumns
// rows of COLUMN_TYPE 0, 1 and 2, in the driver's order; result columns, output parameters
// and return values are skipped) and, when there is at least one, lets the user give their
// values in SP_INPUTS_DLG, on the data file's own list. Whatever the list held before is
// cleared first, so describing a procedure twice does not double its parameters. The
// statement of the data file is used and its cursor closed; it stays allocated for the call
// unless a failure drops it.
// Results: 0 (no parameters, or the dialog confirmed); 6 the dialog was cancelled (the
// parameters stay, with the values a refused OK had already stored); 2 out of memory
// (statement dropped); the ReportOdbcResult value of a failing catalog call, with the
// driver's message in errorText (statement dropped). A data file without a statement fails at
// once with 9.
//
// Drivers that report character parameters as the Unicode types (measured: MariaDB
// Connector/ODBC gives SQL_WVARCHAR for a VARCHAR parameter) get them as SQL_CHAR,
// SQL_VARCHAR and SQL_LONGVARCHAR, which hold text; with the wide codes no value could be
// typed at all.
PhysResult DiscoverProcedureParams(const TableNameParts& parts, DataFile* dataFile,
                                   char* errorText);

// Shows SP_INPUTS_DLG from the resource instance, owned by the active window, on `list`
// (edited in place: OK stores every row's value in its parameter). Yields 1 for OK, 0 for
// Cancel or a dialog that cannot be shown. The dialog's state is process-wide: one at a time.
int RunParamDialog(ProcParamList* list);

// SQLFetchTableParamInfo: *out becomes a new deep copy of the data file's procParams (the
// host's, until SQLFreeTableParamInfo). Out of memory: *out null and 2.
PhysResult FetchTableParamInfo(const DataFile& dataFile, ProcParamList** out);

// SQLPromptForTableParams: an empty (or null) list answers 0 and leaves *out alone.
// Otherwise *out becomes a new copy of `list` edited in the dialog: 0 after OK; 6 after
// Cancel and 2 when memory is short, both with *out null. `list` itself never changes.
PhysResult PromptForTableParams(const ProcParamList* list, ProcParamList** out);

// SQLFreeTableParamInfo: destroys and frees *list when it is set and makes it null. Null
// pointers at either level are accepted.
void FreeTableParamInfo(ProcParamList** list);

}  // namespace tamarind

#endif  // TAMARIND_PROCEDURES_PARAM_PROMPT_H_
