#include "query/link_conditions.h"

#include <algorithm>
#include <cstring>

#include "catalog/data_file.h"
#include "odbc/connection.h"
#include "resources/resource_instance.h"
#include "odbc/result_codes.h"
#include "query/clause_text.h"
#include "query/column_qualifier.h"
#include "query/join_tree.h"
#include "query/query_input.h"
#include "query/table_reference.h"
#include "resources/string_ids.h"

namespace tamarind {
namespace {

constexpr int kOperatorSize = 255;
constexpr uint16_t kMaxFieldPairs = 10;  // TableLink::fromFields and toFields
// The operator strings exist for join types 0 to 11 only; the strings after them are other
// texts of the table.
constexpr int16_t kLastJoinType = 11;

// The longest qualifier any table of the query can have without correlation names: its
// table name in its identifier quote, as ColumnQualifier cuts it.
size_t LongestTableQualifier(const QueryInput& query) {
  size_t longest = 0;
  for (uint16_t i = 0; i < query.tableCount; ++i) {
    const DataFile* dataFile = query.dataFiles[i];
    if (dataFile == nullptr) continue;
    ClauseText measure;
    AppendQuotedName(measure, dataFile->tableName, dataFile->identifierQuote);
    longest = std::max(longest, std::min(measure.Length(), kQualifierSize - 1));
  }
  return longest;
}

// One side of a pair: the qualified, quoted column `fieldIndex` of `info`.
PhysResult AppendLinkColumn(const QueryInput& query, DataFileInfo* info, uint16_t fieldIndex,
                            const char* quote, ClauseText& text) {
  if (info->fields == nullptr || fieldIndex >= info->fieldCount) return kPhysCannotDo;
  const char* alias = AliasForPass(text, info);
  const DataFile* qualifying = QualifyingDataFile(query, alias);
  if (qualifying == nullptr) return kPhysCannotDo;
  if (text.Measuring() && query.connection->CorrelationNameSupport() == 0) {
    // Found by alias, the qualifying table can differ between the passes when two tables'
    // aliases become equal only once sanitised; room for the longest one keeps the measured
    // length an upper bound.
    ClauseText own;
    AppendQuotedName(own, qualifying->tableName, qualifying->identifierQuote);
    size_t ownLength = std::min(own.Length(), kQualifierSize - 1);
    size_t longest = LongestTableQualifier(query);
    if (longest > ownLength) text.Reserve(longest - ownLength);
  }
  return AppendColumnReference(text, query.connection, alias, *qualifying,
                               info->fields[fieldIndex].name, quote);
}

}  // namespace

PhysResult BuildLinkConditions(const QueryInput& query, const TableLink& link, const char* quote,
                               ClauseText& text) {
  DataFileInfo* fromTable = link.fromTable;
  DataFileInfo* toTable = link.toTable;
  if (IndexOfInfo(query, fromTable) < 0 || IndexOfInfo(query, toTable) < 0) return kPhysCannotDo;
  uint16_t pairCount = link.fieldPairCount;
  if (pairCount == 0 || pairCount > kMaxFieldPairs) return kPhysCannotDo;
  int16_t joinType = link.joinType;
  if (joinType < 0 || joinType > kLastJoinType) return kPhysCannotDo;

  char comparison[kOperatorSize];
  unsigned base = query.driverFamily == kStarEqualsFamily ? kFamily0Operators : kOtherOperators;
  if (LoadPluginString(base + static_cast<unsigned>(joinType), comparison, sizeof comparison) <=
      0) {
    return kPhysCannotDo;
  }

  bool fromOptional = query.driverFamily == kOracleFamily &&
                      (joinType == kRightOuterJoin || joinType == kFullOuterJoin);
  bool toOptional = query.driverFamily == kOracleFamily &&
                    (joinType == kLeftOuterJoin || joinType == kFullOuterJoin);
  const char* andSeparator = LayoutOf(query).andSeparator;
  for (uint16_t i = 0; i < pairCount; ++i) {
    if (i > 0) text.Append(andSeparator);
    PhysResult result = AppendLinkColumn(query, fromTable, link.fromFields[i], quote, text);
    if (result != kPhysSuccess) return result;
    if (fromOptional) text.Append(" (+)");
    text.Append(comparison);
    result = AppendLinkColumn(query, toTable, link.toFields[i], quote, text);
    if (result != kPhysSuccess) return result;
    if (toOptional) text.Append(" (+)");
  }
  return kPhysSuccess;
}

PhysResult BuildJoinConditions(const QueryInput& query, ClauseText& text) {
  bool joinSyntax = query.driverFamily == kJoinSyntaxFamily;
  if (joinSyntax && query.connection->DriverIsJetFamily() != 0) return kPhysSuccess;
  // The join trees of a driver that nests no chain leave here the conditions of an outer
  // link that they cannot place in the FROM text.
  JoinTree tree;
  if (joinSyntax && query.connection->DriverIsJetOrSimba() == 0) {
    // A link to a table outside the query fails the FROM text; here it only leaves the plan
    // empty.
    if (tree.Plan(query) == kPhysOutOfMemory) return kPhysOutOfMemory;
  }

  const char* quote = query.tableCount > 0 && query.dataFiles[0] != nullptr
                          ? query.dataFiles[0]->identifierQuote
                          : "";
  const char* andSeparator = LayoutOf(query).andSeparator;
  bool first = true;
  for (uint16_t i = 0; i < query.linkCount; ++i) {
    const TableLink* link = query.links[i];
    if (link == nullptr) continue;
    if (joinSyntax && IsOuterJoinType(link->joinType) && !tree.ConditionsInWhere(i)) continue;
    if (!first) text.Append(andSeparator);
    first = false;
    PhysResult result = BuildLinkConditions(query, *link, quote, text);
    if (result != kPhysSuccess) return result;
  }
  return kPhysSuccess;
}

}  // namespace tamarind
