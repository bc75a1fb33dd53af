// The FROM text of a query: the tables, and where the driver's dialect puts them there, the
// outer joins between them.
#ifndef TAMARIND_QUERY_FROM_CLAUSE_H_
#define TAMARIND_QUERY_FROM_CLAUSE_H_

#include "tamarind/host_records.h"

namespace tamarind {

class ClauseText;
struct QueryInput;

// Appends the FROM text (without the keyword) in both passes of ClauseText.
//
// With driver family 2 and at least one link, a JOIN chain comes first. A Jet driver joins
// every link, a Simba one its outer links, both in the order of OrderJoinLinks and nested:
//   (a A LEFT OUTER JOIN b B ON <conditions>)  INNER JOIN c C ON <conditions>
// with one "(" for each of the first count - 1 links of that order that the chain joins,
// and ") " (")\r\n    " in the display layout) between links; the join words are " LEFT
// OUTER JOIN " (type 4), " RIGHT OUTER JOIN " (5) and " INNER JOIN " (others). Any other
// family-2 driver writes its outer links as the join trees of JoinTree, each table once:
//   a A LEFT OUTER JOIN b B ON <conditions> RIGHT OUTER JOIN c C ON <conditions>
// (the later joins of a tree after "\r\n   " in the display layout), trees separated by ", "
// (",\r\n    "). Each table is the table reference followed by " " and its alias, or by a
// lone " " when the driver takes no correlation names; the conditions, after " ON "
// (" ON\r\n        "), are BuildLinkConditions with the from-table's quote.
//
// With a Jet driver the chain is the whole text: a table that no link names does not
// appear. Otherwise every table the chain has not written follows in table order, items
// separated as above; with family 4 a table is preceded by " OUTER " once for every link of
// which it is the optional side (the from-table of a type 5 or 6 link, the to-table of a
// type 4 or 6 link; a table is that side when its table name and its alias, sanitised,
// equal those of the link's table ignoring case).
//
// Results: 0; 2 when memory runs out; 7 when a link names a table that is not one of the
// query's DataFileInfo records, or its conditions cannot be written (BuildLinkConditions).
PhysResult BuildFromClause(const QueryInput& query, ClauseText& text);

}  // namespace tamarind

#endif  // TAMARIND_QUERY_FROM_CLAUSE_H_
