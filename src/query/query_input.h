// The description of one query as the host hands it to the query export, gathered once so
// that every clause builder receives the same view of it.
#ifndef TAMARIND_QUERY_QUERY_INPUT_H_
#define TAMARIND_QUERY_QUERY_INPUT_H_

#include <cstdint>

#include "odbc/driver_family.h"
#include "tamarind/host_records.h"

namespace tamarind {

struct DataFile;
struct QueryCall;

struct QueryInput {
  Connection* connection = nullptr;
  const HostOptionsHolder* hostRecord = nullptr;  // leads to HostOptions (count estimate)
  DataFile** dataFiles = nullptr;                 // the tables in the host's order
  DataFileInfo** infos = nullptr;                 // parallel to dataFiles
  uint16_t tableCount = 0;
  TableLink** links = nullptr;  // elements may be null
  uint16_t linkCount = 0;
  SelectionItem** selections = nullptr;  // elements may be null
  uint16_t selectionCount = 0;
  const SortList* sortList = nullptr;  // null: no sort order
  const QueryTextEdits* edits = nullptr;
  DriverFamilyCode driverFamily = kJoinSyntaxFamily;  // fixed once per query call
  bool display = false;      // the text-only layout, with line breaks
  char* errorText = nullptr;
};

// The builders' view of a query call: its tables, links, selections, sort list and edits as
// the host passed them (a null link or selection array counts none), the driver family of
// its connection and the layout of text-only mode.
QueryInput QueryInputOf(const QueryCall& call);

// The separators and keywords of the two layouts.
struct Layout {
  const char* tableSeparator;   // ", "  /  ",\r\n    "
  const char* andSeparator;     // " AND "  /  " AND\r\n    "
  const char* orSeparator;      // " OR "  /  " OR\r\n    "
  const char* chainSeparator;   // ") "  /  ")\r\n    "
  const char* onKeyword;        // " ON "  /  " ON\r\n        "
  const char* joinSeparator;    // ""  /  "\r\n   ": before the later joins of a join tree
};
const Layout& LayoutOf(const QueryInput& query);

}  // namespace tamarind

#endif  // TAMARIND_QUERY_QUERY_INPUT_H_
