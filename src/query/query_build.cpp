#include "query/query_build.h"

#include <sqlext.h>

#include <cstring>

#include "catalog/data_file.h"
#include "catalog/identifier.h"
#include "odbc/connection.h"
#include "odbc/table_names.h"
#include "platform/platform.h"
#include "platform/wait_cursor.h"
#include "odbc/result_codes.h"
#include "query/clause_text.h"
#include "query/column_qualifier.h"
#include "query/count_estimate.h"
#include "query/from_clause.h"
#include "query/link_conditions.h"
#include "query/order_by.h"
#include "query/parameter_list.h"
#include "query/query_input.h"
#include "query/query_state.h"
#include "query/select_list.h"
#include "query/statement_assembly.h"
#include "query/where_clause.h"
#include "support/memory.h"
#include "support/text_number.h"

namespace tamarind {
namespace {

// The keywords handed to the host in text-only mode, each ending in a line break and four
// blanks.
constexpr char kSelectKeyword[] = "SELECT\r\n    ";
constexpr char kFromKeyword[] = "\r\nFROM\r\n    ";
constexpr char kWhereKeyword[] = "\r\nWHERE\r\n    ";
constexpr char kOrderByKeyword[] = "\r\nORDER BY\r\n    ";

constexpr size_t kLookupPrefixSize = 255;

// The clause buffers of the writing pass and the statement buffer; released together.
struct ClauseBuffers {
  char* select = nullptr;
  char* from = nullptr;
  char* links = nullptr;
  char* selection = nullptr;
  char* orderBy = nullptr;
  char* statement = nullptr;
  size_t statementSize = 0;

  ClauseBuffers() = default;
  ClauseBuffers(const ClauseBuffers&) = delete;
  ClauseBuffers& operator=(const ClauseBuffers&) = delete;
  ~ClauseBuffers() {
    for (char* buffer : {select, from, links, selection, orderBy, statement}) Release(buffer);
  }
};

// An empty text of `size` bytes, or null.
char* NewText(size_t size) {
  char* text = static_cast<char*>(Allocate(size));
  if (text != nullptr) text[0] = '\0';
  return text;
}

// The parameter list of one call, released with it.
struct ScopedParameters {
  ParameterList list;
  ~ScopedParameters() { ReleaseParameterList(&list); }
};

void ReleaseEveryQueryState(const QueryCall& call) {
  for (uint16_t i = 0; i < call.tableCount; ++i) {
    if (call.dataFiles[i] != nullptr) ReleaseQueryState(call.dataFiles[i]);
  }
}

// Fails the call: every table's state released, the host's text parts emptied.
PhysResult Fail(const QueryCall& call, PhysResult result) {
  ReleaseEveryQueryState(call);
  if (call.textOnly != 0) FreeQueryTextParts(call.parts);
  return result;
}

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
PhysResult RunBuilders(const QueryInput& query, ClauseBuffers* buffers,
                       const ClauseLengths* sizes, ParameterList* parameters,
                       ClauseLengths* lengths) {
  bool writing = sizes != nullptr;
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
    if (clause->Overflowed()) return kPhysCannotDo;
  }
  *lengths = {select.Length(), from.Length(), links.Length(), selection.Length(),
              orderBy.Length()};
  return kPhysSuccess;
}

PhysResult Execute(const QueryCall& call, const char* statement, const ParameterList& parameters) {
  StatementHolder& holder = call.dataFiles[0]->statement;
  SQLRETURN rc = holder.Allocate(call.connection->hdbc);
  if (!OdbcSucceeded(rc)) {
    return ReportOdbcResult(rc, call.connection, holder.Handle(), call.errorText);
  }
  SQLCHAR* text = reinterpret_cast<SQLCHAR*>(const_cast<char*>(statement));
  PhysResult result = kPhysSuccess;
  if (parameters.count == 0) {
    rc = SQLExecDirect(holder.Handle(), text, SQL_NTS);
  } else {
    rc = SQLPrepare(holder.Handle(), text, SQL_NTS);
    if (OdbcSucceeded(rc)) {
      result = BindParameters(call.connection, holder.Handle(), parameters, call.errorText);
      if (result == kPhysSuccess) rc = SQLExecute(holder.Handle());
    }
  }
  if (result == kPhysSuccess && !OdbcSucceeded(rc)) {
    // The message is read from the statement before it is dropped.
    result = ReportOdbcResult(rc, call.connection, holder.Handle(), call.errorText);
  }
  if (result != kPhysSuccess) {
    holder.Drop();
    return result;
  }
  // Every table reads from this one result set; only the first fetches and drops it.
  for (uint16_t i = 1; i < call.tableCount; ++i) {
    StatementHolder& copy = call.dataFiles[i]->statement;
    copy.CopyFrom(holder);
    if (copy.ErrorFlag() != 0) {
      for (uint16_t j = 1; j <= i; ++j) call.dataFiles[j]->statement.Release();
      holder.Drop();
      return kPhysOutOfMemory;
    }
  }
  return kPhysSuccess;
}

// Bytes of a parameter value of C type `cType`; 0 for a type the selection never binds.
size_t ParameterValueSize(int16_t cType) {
  switch (cType) {
    case SQL_C_DATE:
    case SQL_C_TYPE_DATE:
      return sizeof(DATE_STRUCT);
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_TIMESTAMP:
      return sizeof(TIMESTAMP_STRUCT);
    default:
      return 0;
  }
}

// Replaces *copy by owned copies of the parameters of `source`, numbers and values alike.
// Results: 0; 2 when memory is short; 7 for a value of unknown size.
PhysResult CopyParameters(const ParameterList& source, ParameterList* copy) {
  ReleaseParameterList(copy);
  for (uint16_t i = 0; i < source.count; ++i) {
    const BoundParameter& parameter = source.entries[i];
    size_t size = ParameterValueSize(parameter.cType);
    if (size == 0) return kPhysCannotDo;
    if (!AddParameter(copy, parameter.cType, parameter.sqlType, parameter.precision,
                      parameter.value, size)) {
      return kPhysOutOfMemory;
    }
    copy->entries[i].number = parameter.number;
    copy->entries[i].scale = parameter.scale;
  }
  return kPhysSuccess;
}

// Lookup mode: every table keeps the statement, its key column with its qualifier, a copy
// of the key field's descriptor and copies of the statement's bound parameters.
PhysResult PrepareLookups(const QueryCall& call, const char* statement,
                          const ParameterList& parameters) {
  for (uint16_t i = 0; i < call.tableCount; ++i) {
    DataFile* dataFile = call.dataFiles[i];
    DataFileInfo* info = call.infos[i];
    QueryState* state = dataFile->queryState;
    // The key field: the index the host chose (byte 10 when the flag at byte 8 is set, else
    // byte 6) and its first key field. A choice outside the lists cannot be carried out.
    const IndexInfo* indexes = call.indexInfos != nullptr ? call.indexInfos[i] : nullptr;
    if (indexes == nullptr || state == nullptr) return kPhysCannotDo;
    uint16_t chosen = indexes->useSecondChoice != 0 ? indexes->secondIndex : indexes->chosenIndex;
    if (chosen >= indexes->indexCount || indexes->indexes[chosen].keyFieldCount < 1) {
      return kPhysCannotDo;
    }
    int16_t key = indexes->indexes[chosen].keyFields[0];
    if (key < 0 || key >= info->fieldCount) return kPhysCannotDo;
    const FieldDescriptor& keyField = info->fields[key];

    Release(dataFile->sqlText);
    dataFile->sqlText = DuplicateText(statement);
    if (dataFile->sqlText == nullptr) return kPhysOutOfMemory;

    Release(state->lookupPrefix);
    state->lookupPrefix = nullptr;
    state->lookupPrefix = NewText(kLookupPrefixSize);
    if (state->lookupPrefix == nullptr) return kPhysOutOfMemory;
    SanitizeIdentifier(info->tableAlias);
    char qualifier[kQualifierSize];
    bool aliasUsed = false;
    PhysResult qualified =
        ColumnQualifier(call.connection, info->tableAlias, *dataFile, qualifier, &aliasUsed);
    if (qualified != kPhysSuccess) return qualified;
    ClauseText prefix(state->lookupPrefix, kLookupPrefixSize);
    prefix.Append(qualifier);
    prefix.Append(".");
    size_t needed = AppendQualifiedName(state->lookupPrefix, kLookupPrefixSize, keyField.name,
                                        dataFile->identifierQuote, 0, 0, 0, "");
    if (needed == kQualifiedNameFailed) return kPhysOutOfMemory;
    if (prefix.Overflowed() || needed >= kLookupPrefixSize) return kPhysCannotDo;

    Release(state->lookupKeyField);
    state->lookupKeyField = static_cast<FieldDescriptor*>(Allocate(sizeof(FieldDescriptor)));
    if (state->lookupKeyField == nullptr) return kPhysOutOfMemory;
    *state->lookupKeyField = keyField;
    state->lookupKeyField->name = nullptr;
    state->lookupKeyField->word8 = 0;

    PhysResult copied = CopyParameters(parameters, &state->lookupParameters);
    if (copied != kPhysSuccess) return copied;
  }
  return kPhysSuccess;
}

// The row limit of the host's profile, on every table: 0, negative or missing means none.
void ApplyRowLimit(const QueryCall& call) {
  char value[255];
  platform::GetPrivateProfileStringA("Tamarind Reports", "MaxNumOfRecordsToRead", "0", value,
                                     sizeof value, "vellum.ini");
  int32_t limit = TextToInteger(value);
  for (uint16_t i = 0; i < call.tableCount; ++i) {
    QueryState* state = call.dataFiles[i]->queryState;
    if (state == nullptr) continue;
    state->maxRecords = limit;
    state->recordsDelivered = 0;
  }
}

}  // namespace

bool HasEveryTable(const QueryCall& call) {
  if (call.tableCount == 0 || call.dataFiles == nullptr || call.infos == nullptr) return false;
  for (uint16_t i = 0; i < call.tableCount; ++i) {
    if (call.dataFiles[i] == nullptr || call.infos[i] == nullptr) return false;
  }
  return true;
}

bool IsProcedureQuery(const QueryCall& call) {
  return call.tableCount != 0 && call.dataFiles != nullptr && call.dataFiles[0] != nullptr &&
         call.dataFiles[0]->fileKind == kStoredProcedure;
}

PhysResult BuildAndExecuteQuery(const QueryCall& call) {
  platform::ScopedWaitCursor waitCursor;
  if (!HasEveryTable(call)) return kPhysCannotDo;

  QueryInput query;
  query.connection = call.connection;
  query.hostRecord = call.hostRecord;
  query.dataFiles = call.dataFiles;
  query.infos = call.infos;
  query.tableCount = call.tableCount;
  query.links = call.links;
  query.linkCount = call.links != nullptr ? call.linkCount : 0;
  query.selections = call.selections;
  query.selectionCount = call.selections != nullptr ? call.selectionCount : 0;
  query.sortList = call.sortList;
  query.edits = call.edits;
  query.driverFamily = call.connection->DriverFamily();
  query.display = call.textOnly != 0;
  query.errorText = call.errorText;
  if (call.textOnly != 0) InitTextParts(call.parts, query.driverFamily);

  // Measuring pass.
  ClauseBuffers buffers;
  ClauseLengths lengths;
  PhysResult result = RunBuilders(query, &buffers, nullptr, nullptr, &lengths);
  if (result != kPhysSuccess) return Fail(call, result);
  size_t allowance = MeasureStatementAllowance(query);

  // One buffer per clause at its final size, and the statement's (or the host's text parts).
  buffers.select = NewText(lengths.selectList + 1);
  buffers.from = NewText(lengths.fromText + 1);
  buffers.links = NewText(lengths.linkConditions + 1);
  buffers.selection = NewText(lengths.selectionConditions + 1);
  buffers.orderBy = NewText(lengths.orderByList + 1);
  bool allocated = buffers.select && buffers.from && buffers.links && buffers.selection &&
                   buffers.orderBy;
  TextPartSizes partSizes;
  if (call.textOnly == 0) {
    buffers.statementSize = StatementSize(lengths, allowance);
    buffers.statement = NewText(buffers.statementSize);
    allocated = allocated && buffers.statement != nullptr;
  } else {
    partSizes = TextPartSizesFor(lengths, allowance);
    QueryTextParts* parts = call.parts;
    parts->selectText = NewText(partSizes.selectText);
    parts->fromText = NewText(partSizes.fromText);
    if (partSizes.whereText != 0) parts->whereText = NewText(partSizes.whereText);
    if (partSizes.orderByText != 0) parts->orderByText = NewText(partSizes.orderByText);
    allocated = allocated && parts->selectText && parts->fromText &&
                (partSizes.whereText == 0 || parts->whereText) &&
                (partSizes.orderByText == 0 || parts->orderByText);
  }
  if (!allocated) return Fail(call, kPhysOutOfMemory);

  // Writing pass; the selection conditions fill the parameter list.
  ScopedParameters parameters;
  ClauseLengths written;
  result = RunBuilders(query, &buffers, &lengths, &parameters.list, &written);
  if (result != kPhysSuccess) return Fail(call, result);
  ClauseTexts texts;
  texts.selectList = buffers.select;
  texts.fromText = buffers.from;
  texts.linkConditions = buffers.links;
  texts.selectionConditions = buffers.selection;
  texts.orderByList = buffers.orderBy;
  result = call.textOnly == 0
               ? AssembleStatement(query, texts, buffers.statement, buffers.statementSize)
               : AssembleTextParts(texts, call.parts, partSizes);
  if (result != kPhysSuccess) return Fail(call, result);

  if (call.executeNow != 0) {
    result = EstimateRecordCount(query, texts, parameters.list);
    if (result != kPhysSuccess) return Fail(call, result);
    if (call.textOnly == 0) {
      result = Execute(call, buffers.statement, parameters.list);
      if (result != kPhysSuccess) return Fail(call, result);
    }
  } else {
    result = PrepareLookups(call, call.textOnly == 0 ? buffers.statement : "", parameters.list);
    if (result != kPhysSuccess) return Fail(call, result);
  }
  if (call.textOnly == 0) ApplyRowLimit(call);
  return kPhysSuccess;
}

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
