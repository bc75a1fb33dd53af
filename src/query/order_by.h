// The ORDER BY list of a query: the host's sort order as qualified, quoted column names with
// their directions. The list carries no keyword; the statement assembly, or the host through
// QueryTextParts.orderByKeyword, puts "ORDER BY" in front of it.
#ifndef TAMARIND_QUERY_ORDER_BY_H_
#define TAMARIND_QUERY_ORDER_BY_H_

#include "tamarind/host_records.h"

namespace tamarind {

class ClauseText;
struct QueryInput;

// Appends the ORDER BY list of query.sortList to `text`, in both passes of ClauseText. Each
// item is the column qualifier (ColumnQualifier, given a sanitised copy of the item's
// tableAlias; the host's text is not changed), ".", the field name in the qualifying data
// file's identifier quote (a quote inside the name doubled) and " ASC" or " DESC"; items are
// separated by ", " (compact) or ",\r\n    " (display). Without a sort list or without items
// nothing is appended.
//
// The measuring pass adds exactly what the writing pass writes and, once when there is at
// least one item, the length of the layout's ORDER BY keyword; the measured length is never
// short.
//
// Results: 0; 7 when the driver takes no correlation names and an item's alias names no
// table of the query (or the query has no tables); 2 when memory runs out.
PhysResult BuildOrderBy(const QueryInput& query, ClauseText& text);

}  // namespace tamarind

#endif  // TAMARIND_QUERY_ORDER_BY_H_
