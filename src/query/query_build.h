// The query export's work: the report's query built in a measuring and a writing pass,
// assembled, optionally preceded by the record-count estimate, and executed; or its clause
// texts handed to the host (text-only mode); or prepared for keyed lookups (lookup mode).
#ifndef TAMARIND_QUERY_QUERY_BUILD_H_
#define TAMARIND_QUERY_QUERY_BUILD_H_

#include <cstdint>

#include "tamarind/host_records.h"

namespace tamarind {

// The arguments of SQLBuildAndExecSQLQueryVer20, in its order.
struct QueryCall {
  Connection* connection;
  HostOptionsHolder* hostRecord;
  DataFile** dataFiles;
  DataFileInfo** infos;
  ProcParamList** procParams;
  SortList* sortList;
  IndexInfo** indexInfos;
  uint16_t tableCount;
  SelectionItem** selections;
  uint16_t selectionCount;
  TableLink** links;
  uint16_t linkCount;
  int16_t executeNow;
  int16_t textOnly;
  QueryTextEdits* edits;
  QueryTextParts* parts;
  char* errorText;
};

// True when the call names tableCount tables, each with its data file and field information.
bool HasEveryTable(const QueryCall& call);

// True when the query's first data file is a stored procedure: such a query is a procedure
// call (RunProcedureQuery), not a SELECT.
bool IsProcedureQuery(const QueryCall& call);

// A SELECT over the call's tables. Results: 0; 2 out of memory; 6 the user declined after the count estimate; 7 a clause
// cannot be built (or, in lookup mode, a table's chosen index does not exist); an ODBC
// failure's ReportOdbcResult. Every failure releases the QueryState of every table, and in
// text-only mode leaves no string in the host's QueryTextParts.
PhysResult BuildAndExecuteQuery(const QueryCall& call);

// SQLFreeSQLQueryVer110: releases the eight strings of `parts` and sets them to null; null is
// accepted.
void FreeQueryTextParts(QueryTextParts* parts);

}  // namespace tamarind

#endif  // TAMARIND_QUERY_QUERY_BUILD_H_
