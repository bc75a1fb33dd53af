/*
 * Executes the finished statement on the first table's statement handle, then lets the other
 * tables borrow that handle and prepares the block fetch. The call must name at least one table. A
 * failure after the handle is allocated drops it before returning.
 */
#include "query/query_execution.h"

#include <sqlext.h>

#include "catalog/data_file.h"
#include "odbc/connection.h"
#include "odbc/result_codes.h"
#include "query/block_fetch.h"
#include "query/parameter_list.h"
#include "query/query_build.h"

namespace tamarind {

PhysResult ExecuteQueryStatement(const QueryCall& call, const char* statement,
                                 const ParameterList& parameters) {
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
      // A binding failure has already been reported; its result skips both the execution and the
      // report below, where `rc` still holds the success of SQLPrepare.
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
  // Every table reads from this one result set: the first owns, fetches and drops it, the
  // others borrow it.
  for (uint16_t i = 1; i < call.tableCount; ++i) {
    StatementHolder& copy = call.dataFiles[i]->statement;
    copy.BorrowFrom(holder);
    if (copy.ErrorFlag() != 0) {
      // The table that failed is included, and borrowers let go before the owner drops the handle:
      // a failure at i = 2 releases tables 1 and 2, then drops table 0's statement.
      for (uint16_t j = 1; j <= i; ++j) call.dataFiles[j]->statement.Release();
      holder.Drop();
      return kPhysOutOfMemory;
    }
  }
  PrepareBlockFetch(call.dataFiles, call.tableCount);
  return kPhysSuccess;
}

}  // namespace tamarind
