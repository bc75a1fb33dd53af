// One report driven through the plug-in the way the host drives it: log-on, the tables opened
// with their field and index information, the query records, the query export, and the rows
// read and decoded. Everything is released in the host's order when the object goes:
// reading terminated, data files closed, index and field information freed, log-off, end of
// the plug-in's use.
#ifndef TAMARIND_TOOLS_HOST_REPORT_RUN_H_
#define TAMARIND_TOOLS_HOST_REPORT_RUN_H_

#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "host_values.h"
#include "memo_export.h"
#include "query_records.h"
#include "report_file.h"
#include "report_tables.h"
#include "user_answers.h"

namespace tamarind::host {

class ReportRun {
 public:
  ReportRun(PluginLibrary& plugin, const Report& report);
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

  // Checks the exports every report needs, logs on, opens the tables (a procedure's
  // parameter dialog is answered here), checks the --param names against the procedure's
  // parameters and builds the query records. 0, or the exit status with the reason printed.
  int Prepare(const UserAnswers& answers);

  // Calls SQLBuildAndExecSQLQueryVer20; a failure is printed (with `answers` to explain a
  // declined record-count question).
  PhysResult BuildQuery(int16_t executeNow, int16_t textOnly, QueryTextParts* parts,
                        const UserAnswers& answers);

  enum class Outcome { kRecord, kEnd, kFailed };
  // Reads the next row: SQLReadNextRecurringRecord on every table in query order.
  Outcome ReadRow(uint32_t rowNumber);
  // SQLLookupMatchingRecurringRecord on the only table, for `key` in the form `keyType`
  // names (newKey) or for the next record of the current key.
  Outcome LookUp(void* key, int16_t keyType, bool newKey);

  // The report's fields of the row just read, decoded; memo values are fetched (and
  // released) through the plug-in.
  std::vector<Cell> Cells();
  std::vector<std::string> Headings() const;
  // Whether the fields read include memos or pictures.
  bool ReadsMemos() const;
  // From now on Cells() also writes the memo texts and pictures it fetches through `memoExport`
  // (which must outlive the reading); the first failure is kept.
  void ExportMemos(MemoExport* memoExport) { export_ = memoExport; }
  const std::string& ExportError() const { return exportError_; }

  // SQLNRecurringRecordsToRead of the first table.
  int32_t ExpectedRows();

  PluginLibrary& plugin() { return plugin_; }
  ReportTables& tables() { return *tables_; }
  Connection* connection() { return logOn_ ? logOn_->connection() : nullptr; }

 private:
  Cell MemoCell(const FieldSlot& slot);
  // Compares the names of --param NAME=VALUE with the procedure's parameters: 0, or 2 with
  // the first difference printed.
  int CheckParamNames(const UserAnswers& answers);

  PluginLibrary& plugin_;
  const Report& report_;
  // Members are released in the reverse of this order.
  PluginSession session_;
  std::unique_ptr<LoggedOn> logOn_;
  HostRecord hostRecord_;
  std::unique_ptr<ReportTables> tables_;
  QueryRecords records_;
  uint32_t row_ = 0;  // of the last ReadRow, for the names of exported files
  MemoExport* export_ = nullptr;
  std::string exportError_;
};

}  // namespace tamarind::host

#endif  // TAMARIND_TOOLS_HOST_REPORT_RUN_H_
