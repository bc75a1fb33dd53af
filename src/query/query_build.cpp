/*
 * Turns a query call into a SELECT, or into clause texts for the host. BuildQuery runs the same
 * five clause builders twice through RunBuilders: first without buffers to measure, then into
 * buffers of the measured sizes, after which the assembly joins the clauses. BuiltQuery carries
 * the buffers, parameters and query description between the steps and releases what it owns when
 * it goes out of scope. BuildAndExecuteQuery adds the count estimate, the execution and the row
 * limit. Once the table check has passed, failures go through FailQuery, which undoes what the
 * call left in the tables and in the host's record.
 */
#include "query/query_build.h"

#include <initializer_list>

#include "catalog/data_file.h"
#include "odbc/connection.h"
#include "odbc/result_codes.h"
#include "platform/wait_cursor.h"
#include "query/clause_text.h"
#include "query/count_estimate.h"
#include "query/from_clause.h"
#include "query/link_conditions.h"
#include "query/order_by.h"
#include "query/query_execution.h"
#include "query/query_state.h"
#include "query/row_limit.h"
#include "query/select_list.h"
#include "query/where_clause.h"
#include "support/memory.h"

namespace tamarind {
namespace {

// The keywords handed to the host in text-only mode, each ending in a line break and four
// blanks.
constexpr char kSelectKeyword[] = "SELECT\r\n    ";
constexpr char kFromKeyword[] = "\r\nFROM\r\n    ";
constexpr char kWhereKeyword[] = "\r\nWHERE\r\n    ";
constexpr char kOrderByKeyword[] = "\r\nORDER BY\r\n    ";

// An empty text of `size` bytes, or null.
char* NewText(size_t size) {
  // `size` must be at least 1, because the terminator is written whatever the size; the clause
  // buffers pass their length + 1.
  char* text = static_cast<char*>(Allocate(size));
  if (text != nullptr) text[0] = '\0';
  return text;
}

// Overwrites the record's pointers without releasing them. It must run before the first FailQuery
// of a text-only call, which releases all eight strings and would otherwise read whatever the host
// left in the record.
void InitTextParts(QueryTextParts* parts, DriverFamilyCode driverFamily) {
  // A keyword copy that cannot be allocated stays null; that is not an error.
  parts->selectKeyword = DuplicateText(kSelectKeyword);
  parts->fromKeyword = DuplicateText(kFromKeyword);
  parts->whereKeyword = DuplicateText(kWhereKeyword);
  parts->orderByKeyword = DuplicateText(kOrderByKeyword);
  parts->joinsInFromClause = driverFamily == kJoinSyntaxFamily ? 1 : 0;
  parts->selectText = nullptr;
  parts->fromText = nullptr;
  parts->whereText = nullptr;
  parts->orderByText = nullptr;
}

// Runs the five clause builders in their order, measuring (all texts null) or writing into
// the buffers; `lengths` receives what each measured or wrote.
PhysResult RunBuilders(const QueryInput& query, const BuiltQuery* buffers,
                       const ClauseLengths* sizes, ParameterList* parameters,
                       ClauseLengths* lengths) {
  // The presence of `sizes` alone selects the pass. When measuring, the buffers are still null and
  // `parameters` is null too, so the parameter list can be filled only while writing.
  bool writing = sizes != nullptr;
  // The capacity includes the terminator and must match the allocation in BuildQuery: a clause
  // measured at 40 gets a 41-byte buffer and a capacity of 41.
  auto text = [&](char* buffer, size_t length) {
    return writing ? ClauseText(buffer, length + 1) : ClauseText();
  };
  ClauseText select = text(buffers->select, writing ? sizes->selectList : 0);
  PhysResult result = BuildSelectList(query, select);
  if (result != kPhysSuccess) return result;
  ClauseText from = text(buffers->from, writing ? sizes->fromText : 0);
  result = BuildFromClause(query, from);
  if (result != kPhysSuccess) return result;
  ClauseText links = text(buffers->links, writing ? sizes->linkConditions : 0);
  result = BuildJoinConditions(query, links);
  if (result != kPhysSuccess) return result;
  ClauseText selection = text(buffers->selection, writing ? sizes->selectionConditions : 0);
  result = BuildSelectionConditions(query, selection, parameters);
  if (result != kPhysSuccess) return result;
  ClauseText orderBy = text(buffers->orderBy, writing ? sizes->orderByList : 0);
  result = BuildOrderBy(query, orderBy);
  if (result != kPhysSuccess) return result;
  // A writing pass longer than its measure would have been cut: refuse it rather than run a
  // statement that says something else.
  for (const ClauseText* clause : {&select, &from, &links, &selection, &orderBy}) {
    // Only a longer text is refused; a shorter one is normal. BuildOrderBy, for instance, also
    // measures its keyword, which is 16 characters in the display layout, but does not write it
    // into the list.
    if (clause->Overflowed()) return kPhysCannotDo;
  }
  *lengths = {select.Length(), from.Length(), links.Length(), selection.Length(),
              orderBy.Length()};
  return kPhysSuccess;
}

}  // namespace

// The arrays are tested before their entries, so a call with null arrays is answered without
// indexing them.
bool HasEveryTable(const QueryCall& call) {
  if (call.tableCount == 0 || call.dataFiles == nullptr || call.infos == nullptr) return false;
  for (uint16_t i = 0; i < call.tableCount; ++i) {
    if (call.dataFiles[i] == nullptr || call.infos[i] == nullptr) return false;
  }
  return true;
}

// Only the first table decides, and `infos` is not looked at, so this can be asked before
// HasEveryTable.
bool IsProcedureQuery(const QueryCall& call) {
  return call.tableCount != 0 && call.dataFiles != nullptr && call.dataFiles[0] != nullptr &&
         call.dataFiles[0]->fileKind == kFileKindProcedure;
}

// `texts` points at these same buffers and is not released separately, which would free them
// twice.
BuiltQuery::~BuiltQuery() {
  for (char* buffer : {select, from, links, selection, orderBy, statement}) Release(buffer);
  ReleaseParameterList(&parameters);
}

// Null entries are skipped, but the `dataFiles` array itself must exist when tableCount is not 0.
PhysResult FailQuery(const QueryCall& call, PhysResult result) {
  for (uint16_t i = 0; i < call.tableCount; ++i) {
    if (call.dataFiles[i] != nullptr) ReleaseQueryState(call.dataFiles[i]);
  }
  if (call.textOnly != 0) FreeQueryTextParts(call.parts);
  return result;
}

PhysResult BuildQuery(const QueryCall& call, BuiltQuery* built) {
  // Returned directly rather than through FailQuery, since `dataFiles` may be null and the host's
  // text parts are not initialised yet.
  if (!HasEveryTable(call)) return kPhysCannotDo;
  QueryInput& query = built->query;
  query = QueryInputOf(call);
  if (call.textOnly != 0) InitTextParts(call.parts, query.driverFamily);

  // Measuring pass.
  ClauseLengths lengths;
  PhysResult result = RunBuilders(query, built, nullptr, nullptr, &lengths);
  if (result != kPhysSuccess) return FailQuery(call, result);
  size_t allowance = MeasureStatementAllowance(query);

  // One buffer per clause at its final size, and the statement's (or the host's text parts).
  built->select = NewText(lengths.selectList + 1);
  built->from = NewText(lengths.fromText + 1);
  built->links = NewText(lengths.linkConditions + 1);
  built->selection = NewText(lengths.selectionConditions + 1);
  built->orderBy = NewText(lengths.orderByList + 1);
  // Allocations are all attempted and tested together. Those that succeeded need no cleanup here:
  // ~BuiltQuery releases the buffers and FailQuery the host's parts.
  bool allocated =
      built->select && built->from && built->links && built->selection && built->orderBy;
  TextPartSizes partSizes;
  size_t statementSize = 0;
  if (call.textOnly == 0) {
    statementSize = StatementSize(lengths, allowance);
    built->statement = NewText(statementSize);
    allocated = allocated && built->statement != nullptr;
  } else {
    partSizes = TextPartSizesFor(lengths, allowance);
    QueryTextParts* parts = call.parts;
    parts->selectText = NewText(partSizes.selectText);
    parts->fromText = NewText(partSizes.fromText);
    // A size of 0 means the part is absent: its pointer stays null, and the test below does not
    // take that for a failed allocation.
    if (partSizes.whereText != 0) parts->whereText = NewText(partSizes.whereText);
    if (partSizes.orderByText != 0) parts->orderByText = NewText(partSizes.orderByText);
    allocated = allocated && parts->selectText && parts->fromText &&
                (partSizes.whereText == 0 || parts->whereText) &&
                (partSizes.orderByText == 0 || parts->orderByText);
  }
  if (!allocated) return FailQuery(call, kPhysOutOfMemory);

  // Writing pass; the selection conditions fill the parameter list.
  ClauseLengths written;
  result = RunBuilders(query, built, &lengths, &built->parameters, &written);
  if (result != kPhysSuccess) return FailQuery(call, result);
  // Set in text-only mode as well, because the count estimate reads the clauses from here in both
  // modes. The pointers are valid only as long as `built` lives.
  ClauseTexts& texts = built->texts;
  texts.selectList = built->select;
  texts.fromText = built->from;
  texts.linkConditions = built->links;
  texts.selectionConditions = built->selection;
  texts.orderByList = built->orderBy;
  result = call.textOnly == 0 ? AssembleStatement(query, texts, built->statement, statementSize)
                              : AssembleTextParts(texts, call.parts, partSizes);
  if (result != kPhysSuccess) return FailQuery(call, result);
  return kPhysSuccess;
}

PhysResult BuildAndExecuteQuery(const QueryCall& call) {
  platform::ScopedWaitCursor waitCursor;
  BuiltQuery built;
  PhysResult result = BuildQuery(call, &built);
  // BuildQuery has already done the FailQuery work where it applies, so its result is passed on as
  // it is.
  if (result != kPhysSuccess) return result;
  result = EstimateRecordCount(built.query, built.texts, built.parameters);
  if (result != kPhysSuccess) return FailQuery(call, result);
  // No statement was assembled in text-only mode; the host keeps the strings in its record and
  // releases them with FreeQueryTextParts.
  if (call.textOnly != 0) return kPhysSuccess;
  // The driver is given the addresses of the parameter values, not copies, so `built` has to
  // outlive the execution.
  result = ExecuteQueryStatement(call, built.statement, built.parameters);
  if (result != kPhysSuccess) return FailQuery(call, result);
  ApplyRowLimit(call.dataFiles, call.tableCount);
  return kPhysSuccess;
}

// Clearing the pointers keeps a second call on the same record, such as one made after FailQuery,
// from releasing a string twice.
void FreeQueryTextParts(QueryTextParts* parts) {
  if (parts == nullptr) return;
  // The record is packed: its pointers are read and cleared one by one, never through a
  // pointer to the field.
  Release(parts->selectKeyword);
  Release(parts->selectText);
  Release(parts->fromKeyword);
  Release(parts->fromText);
  Release(parts->whereKeyword);
  Release(parts->whereText);
  Release(parts->orderByKeyword);
  Release(parts->orderByText);
  parts->selectKeyword = parts->selectText = parts->fromKeyword = parts->fromText = nullptr;
  parts->whereKeyword = parts->whereText = parts->orderByKeyword = parts->orderByText = nullptr;
}

}  // namespace tamarind
