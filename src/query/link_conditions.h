// The comparisons that a link between two tables stands for, and the link conditions of the
// WHERE clause.
#ifndef TAMARIND_QUERY_LINK_CONDITIONS_H_
#define TAMARIND_QUERY_LINK_CONDITIONS_H_

#include <cstdint>

#include "tamarind/host_records.h"

namespace tamarind {

class ClauseText;
struct QueryInput;

// Join type codes of TableLink::joinType that keep the records of one side without a match.
constexpr int16_t kLeftOuterJoin = 4;   // every record of fromTable; toTable optional
constexpr int16_t kRightOuterJoin = 5;  // every record of toTable; fromTable optional
constexpr int16_t kFullOuterJoin = 6;   // both sides optional
inline bool IsOuterJoinType(int16_t joinType) {
  return joinType == kLeftOuterJoin || joinType == kRightOuterJoin || joinType == kFullOuterJoin;
}

// Appends the comparisons of one link, pairs joined by " AND " (" AND\r\n    " in the
// display layout). Each pair is
//   fromTable column, [" (+)"], operator, toTable column, [" (+)"]
// where a column is qualifier "." column name in `quote` (the name doubled-quote safe), the
// operator is string 400 + joinType (family 0) or 500 + joinType (other families), and
// " (+)" marks the optional side for family 1: after the from column for types 5 and 6,
// after the to column for types 4 and 6. The qualifier is made with the first table's data
// file, or without correlation names with the data file of the link table's alias; the
// writing pass sanitises each alias in place in the host's record first.
//
// Results: 0; 2 when memory runs out; 7 when the link cannot be written: a table that is
// not one of the query's DataFileInfo records, a fieldPairCount outside 1 to 10, a field
// number past its table's fields, a join type without an operator string, or (no
// correlation names) an alias that names no table of the query.
PhysResult BuildLinkConditions(const QueryInput& query, const TableLink& link, const char* quote,
                               ClauseText& text);

// Appends the link conditions of the WHERE clause: those of every link in host order (null
// entries skipped), joined by " AND " / " AND\r\n    ", with the first table's identifier
// quote. With family 2 outer links are left out (the FROM text joins them; of a join tree's
// links only one of a tree's first table to itself stays here), and with a Jet driver every
// link is (the FROM chain holds them all), so nothing is written. Results as
// BuildLinkConditions.
PhysResult BuildJoinConditions(const QueryInput& query, ClauseText& text);

}  // namespace tamarind

#endif  // TAMARIND_QUERY_LINK_CONDITIONS_H_
