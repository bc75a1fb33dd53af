// Calling a stored procedure: the call text in the ODBC procedure-call escape,
// {call [qualifier separator][owner .]name(?,?,...)}, with one marker per parameter (the
// inputs bound to the values of a ProcParamList, the outputs to scratch areas); describing the procedure's result set for field
// information (the procedure really runs then); and running it for a report.
#ifndef TAMARIND_PROCEDURES_PROCEDURE_CALL_H_
#define TAMARIND_PROCEDURES_PROCEDURE_CALL_H_

#include <sql.h>
#include <sqlext.h>

#include <initializer_list>

#include "query/query_build.h"
#include "tamarind/host_records.h"

namespace tamarind {

class StatementHolder;
class TableNameParts;

// The call format, filled with the qualifier, the separator after it, the owner, the "."
// after it (each "" when the part is absent) and the procedure name. The qualifier comes
// first whatever DbmsIsOracle says.
constexpr char kCallFormat[] = "{call %s%s%s%s%s}";

// Replaces the holder's marker tail for `count` parameters: "(", "?," per parameter with the
// last comma removed, ")}" (two parameters: "(?,?)}"); no parameters leave no tail. False
// when memory is short (the holder then has no tail). The list form counts the list's
// parameters (a null list none).
bool BuildMarkerTail(StatementHolder& holder, uint32_t count);
bool BuildMarkerTail(StatementHolder& holder, const ProcParamList* list);

// The number of markers of a call of the data file's procedure with `list`: every parameter
// of its call (callParameters, outputs included) when their inputs are as many as the list's
// parameters, otherwise the list's parameters.
uint32_t MarkerCount(const DataFile& dataFile, const ProcParamList* list);

// Replaces the holder's statement text with `format` filled with `arguments` (only %s
// occurs; a null or missing argument counts as ""), and when the holder has a marker tail,
// with the text's last character (the closing brace) replaced by the tail:
// {call GETORDERS(?,?)}. The text is built at the size it needs, so a long name is never
// cut. False when memory is short (the holder then has no statement text).
bool FormatStatementText(StatementHolder& holder, const char* format,
                         std::initializer_list<const char*> arguments);

// FormatStatementText with kCallFormat and the parts of the procedure's name; `separator` is
// the data file's qualifierSeparator.
bool FormatCallText(StatementHolder& holder, const TableNameParts& parts, const char* separator);

// Values that travel to the driver in another form than the list holds them, for as long as
// the statement they are bound to has not executed. The list keeps a TIMESTAMP's fraction as
// typed, in thousandths of a second (14:30:00.250 holds 250), but ODBC reads the fraction in
// billionths: bound as it is, the driver would get 250 ns and the milliseconds would be lost
// (measured with the SQLite driver: 08:30:00.250 arrived as 08:30:00.000). The timestamps are
// bound as copies with the fraction scaled, kept here. Owns its block (plug-in allocator).
class BindBuffers {
 public:
  BindBuffers() = default;
  ~BindBuffers();
  BindBuffers(const BindBuffers&) = delete;
  BindBuffers& operator=(const BindBuffers&) = delete;

  // Room for the timestamps of `list` (nothing is allocated when it has none); false when
  // memory is short.
  bool Reserve(const ProcParamList* list);
  // The copy of parameter `index`; null when no room was reserved for it.
  TIMESTAMP_STRUCT* Timestamp(uint32_t index) const;

 private:
  TIMESTAMP_STRUCT* timestamps_ = nullptr;  // one entry per parameter of the list
  uint32_t count_ = 0;
};

// Binds every parameter of `list` to the holder's statement as an input-only parameter
// (SQLBindParameter, SQL_PARAM_INPUT): parameter i + 1 with the C type of the value's
// representation (proc_param_list.h), the parameter's SQL type, precision and scale, and its
// value; a text is NUL-terminated, a timestamp goes as its scaled copy in `buffers` (which
// must have been reserved for the list and must live until the statement has executed), and
// a parameter without a value is bound as NULL. The list's values must live as long. Nothing
// is bound when the holder has no marker tail. Stops at the first call that does not return
// exactly SQL_SUCCESS and yields its code; otherwise SQL_SUCCESS. A timestamp without room in
// `buffers` yields SQL_ERROR before anything is bound for it.
//
// Why not SQLSetParam: psqlODBC treats SQLSetParam parameters as input/output and writes the
// first result row of the call into the bound values, so the user's values would change.
// Why not SQL_C_DEFAULT: it means the driver's default C type for the SQL type, which for
// SQL_BIGINT is a 64-bit integer under ODBC 3 (measured: psqlODBC and MariaDB Connector/ODBC
// read the text "12345" as the integer 228509037105), while the value is held as text.
SQLRETURN BindProcParams(StatementHolder& holder, const ProcParamList* list, BindBuffers& buffers);

// Binds a call of the data file's procedure. When its call parameters fit the list (see
// MarkerCount), parameter i + 1 is the next input of the list for an input, bound as
// BindProcParams binds it, and for an output (SQL_PARAM_OUTPUT) a scratch slot of its type
// in the data file's outputArea (ReserveOutputArea, which must come first); otherwise it is
// BindProcParams on the list. The INOUT parameters take their typed value, bound input-only
// like the others. Yields like BindProcParams; SQL_ERROR when the outputs have no area.
SQLRETURN BindCallParams(DataFile* dataFile, const ProcParamList* list, BindBuffers& buffers);

// Replaces the data file's outputArea with one for the outputs of a call with `list` (none
// when the call parameters do not fit the list or have no outputs). False when memory is
// short.
bool ReserveOutputArea(DataFile* dataFile, const ProcParamList* list);

// Field information of a stored procedure (SQLFetchDataFileInfo): the parameters are found
// and asked of the user (DiscoverProcedureParams), the procedure is executed with them, and
// its result columns become the fields of a new record in *out. SQLRowCount's answer is kept
// in recurringFieldCount: its low 16 bits, or 0 for -1. The data file's statement is dropped
// at the end (after a cancelled dialog it stays allocated). A procedure without a result set
// gives a record without fields.
// Results: 0; 6 the dialog was cancelled; 2 out of memory; an ODBC failure's ReportOdbcResult
// (without a Connection), with *out null on every failure.
PhysResult DescribeProcedure(const TableNameParts& parts, DataFile* dataFile, DataFileInfo** out,
                             char* errorText);

// The reading state of a procedure's result set on one data file (PrepareQueryState, then
// the bindings): each field j flagged for the recurring record becomes the next binding with
// columnNumber = fieldNumber = j + 1 (the result set is read as the procedure delivers it),
// with a memo spool for host types 13 and 14; when the data file is last in the query, each
// field flagged for the flat record becomes the next flat binding the same way (valueLength
// columnSize + 1). No more bindings are made than the host's counts allow, and the counts
// become the numbers made. Results: 0, or 2 with the state released.
PhysResult BuildProcedureReadingState(DataFile* dataFile, const DataFileInfo& info);

// Marks every data file first and last in the query and builds its reading state from the
// info of the same index. The first nonzero result is returned.
PhysResult PrepareProcedureReading(DataFile** dataFiles, DataFileInfo** infos, uint16_t count);

// The call text of the data file's procedure in its statement holder, with one marker per
// parameter of `list` (null: none). Unless textOnly, the list's values are bound to the
// holder's statement, timestamps through `buffers`, which must then outlive the execution;
// in textOnly mode parts->selectKeyword receives a copy of the call text
// (the host releases it with SQLFreeSQLQueryVer110). Results: 0; 2 out of memory; a binding
// failure's ReportOdbcResult (without a Connection).
PhysResult BuildProcedureCall(DataFile* dataFile, const ProcParamList* list, QueryTextParts* parts,
                              int16_t textOnly, BindBuffers& buffers, char* errorText);

// SQLBuildAndExecSQLQueryVer20 when its first data file is a stored procedure. Unless
// textOnly, a new statement is allocated in the first data file, the call is prepared, bound
// to the host's `list` (its copy of the parameter list; null for none) and executed, and the
// first data file's reading state gets the profile row limit ("MaxNumOfRecordsToRead" of
// section "Tamarind Reports" in vellum.ini; missing means none). In textOnly mode `parts` is
// cleared (the eight strings null, joinsInFromClause 0), isProcedureCall becomes 1 and
// selectKeyword holds the call text; nothing is executed, but the reading state is built and
// is the host's to release (SQLTermDataFileForReading).
// Results: 0; 2 out of memory or no statement; an ODBC failure's ReportOdbcResult. Every
// failure releases the reading state of every data file and drops the statement it
// allocated.
PhysResult ExecuteProcedureQuery(Connection* connection, DataFile** dataFiles, DataFileInfo** infos,
                                 const ProcParamList* list, uint16_t count, int16_t textOnly,
                                 QueryTextParts* parts, char* errorText);

// The query export for a query whose first data file is a stored procedure
// (IsProcedureQuery): the procedure is called and its result set read as it comes, no SELECT
// is built. 7 when a table lacks its data file or field information.
PhysResult RunProcedureQuery(const QueryCall& call);

// The field information export for a stored procedure: its fields are the columns of its
// result set, so it is called to learn them (DescribeProcedure). 2 when its name cannot be
// split for lack of memory.
PhysResult FetchProcedureInfo(DataFile* dataFile, DataFileInfo** out, char* errorText);

}  // namespace tamarind

#endif  // TAMARIND_PROCEDURES_PROCEDURE_CALL_H_
