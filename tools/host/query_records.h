// The records of a report's query as the host hands them to SQLBuildAndExecSQLQueryVer20:
// the host record that leads to its options, the links, the selection items with their
// ranges and values, the sort list and the text edits. They point into memory owned here,
// which stays put until the object goes; the plug-in may write into the alias texts (it
// passes them through its alias sanitiser in place), so each is a copy of the host's own.
#ifndef TAMARIND_TOOLS_HOST_QUERY_RECORDS_H_
#define TAMARIND_TOOLS_HOST_QUERY_RECORDS_H_

#include <memory>
#include <string>
#include <vector>

#include "report_file.h"
#include "report_tables.h"
#include "tamarind/host_records.h"

namespace tamarind::host {

// The host record of the open exports and the query export, whose word at byte 1026 points
// at the report's options.
class HostRecord {
 public:
  explicit HostRecord(const ReportOptions& options);
  HostRecord(const HostRecord&) = delete;
  HostRecord& operator=(const HostRecord&) = delete;

  HostOptionsHolder* get() { return &holder_; }

 private:
  HostOptions options_;
  HostOptionsHolder holder_;
};

class QueryRecords {
 public:
  QueryRecords() = default;
  QueryRecords(const QueryRecords&) = delete;
  QueryRecords& operator=(const QueryRecords&) = delete;

  // Builds the records of `report`'s links, selection, sort and edits over the opened
  // `tables`. False, with the reason in `error`, when the report names a field that its
  // table does not have.
  bool Build(const Report& report, ReportTables& tables, std::string* error);

  TableLink** links() { return linkPointers_.empty() ? nullptr : linkPointers_.data(); }
  uint16_t linkCount() const { return static_cast<uint16_t>(linkPointers_.size()); }
  SelectionItem** selections() { return itemPointers_.empty() ? nullptr : itemPointers_.data(); }
  uint16_t selectionCount() const { return static_cast<uint16_t>(itemPointers_.size()); }
  SortList* sortList() { return sortItems_.empty() ? nullptr : &sortList_; }  // null: no sort
  QueryTextEdits* edits() { return &edits_; }

 private:
  char* Keep(const std::string& text);
  char* Keep(const std::optional<std::string>& text);  // null when absent
  void* Keep(const HostValue& value);

  std::vector<std::unique_ptr<char[]>> texts_;
  std::vector<std::unique_ptr<uint8_t[]>> values_;
  std::vector<TableLink> links_;
  std::vector<TableLink*> linkPointers_;
  std::vector<std::vector<SelectionRange>> ranges_;
  std::vector<SelectionItem> items_;
  std::vector<SelectionItem*> itemPointers_;
  std::vector<SortItem> sortItems_;
  SortList sortList_ = {nullptr, 0};
  QueryTextEdits edits_ = {};
};

}  // namespace tamarind::host

#endif  // TAMARIND_TOOLS_HOST_QUERY_RECORDS_H_
