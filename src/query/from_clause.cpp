#include "query/from_clause.h"

#include "catalog/data_file.h"
#include "catalog/identifier.h"
#include "odbc/connection.h"
#include "odbc/result_codes.h"
#include "query/clause_text.h"
#include "query/join_order.h"
#include "query/link_conditions.h"
#include "query/query_input.h"
#include "query/table_reference.h"
#include "support/memory.h"

namespace tamarind {
namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(const char* a, const char* b) {
  a = a != nullptr ? a : "";
  b = b != nullptr ? b : "";
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (UpperAscii(*a) != UpperAscii(*b)) return false;
  }
  return *a == *b;
}

// Whether table `index` is the table `linkTable` of a link: the same record, or one with the
// same table name and the same alias, both ignoring case. The aliases are compared in their
// sanitised form, which the writing passes of the builders give the host's texts in place:
// so both passes compare alike whichever aliases have been sanitised already.
PhysResult SameTable(const QueryInput& query, uint16_t index, const DataFileInfo* linkTable,
                     bool* same) {
  int32_t other = IndexOfInfo(query, linkTable);
  if (other < 0) return kPhysCannotDo;
  *same = other == index;
  if (*same ||
      !EqualIgnoringCase(query.dataFiles[index]->tableName, query.dataFiles[other]->tableName)) {
    return kPhysSuccess;
  }
  const char* mine = query.infos[index]->tableAlias;
  const char* theirs = query.infos[other]->tableAlias;
  OwnedBlock<char> mineCopy(DuplicateText(mine != nullptr ? mine : ""));
  OwnedBlock<char> theirsCopy(DuplicateText(theirs != nullptr ? theirs : ""));
  if (mineCopy.get() == nullptr || theirsCopy.get() == nullptr) return kPhysOutOfMemory;
  SanitizeIdentifier(mineCopy.get());
  SanitizeIdentifier(theirsCopy.get());
  *same = EqualIgnoringCase(mineCopy.get(), theirsCopy.get());
  return kPhysSuccess;
}

// Family 4: " OUTER " once for every link (host order) of which the table is the optional
// side.
PhysResult AppendOuterKeywords(const QueryInput& query, uint16_t index, ClauseText& text) {
  for (uint16_t i = 0; i < query.linkCount; ++i) {
    const TableLink* link = query.links[i];
    if (link == nullptr) continue;
    int16_t type = link->joinType;
    bool same = false;
    if (type == kRightOuterJoin || type == kFullOuterJoin) {
      PhysResult result = SameTable(query, index, link->fromTable, &same);
      if (result != kPhysSuccess) return result;
      if (same) text.Append(" OUTER ");
    }
    if (type == kLeftOuterJoin || type == kFullOuterJoin) {
      PhysResult result = SameTable(query, index, link->toTable, &same);
      if (result != kPhysSuccess) return result;
      if (same) text.Append(" OUTER ");
    }
  }
  return kPhysSuccess;
}

const char* JoinWords(int16_t joinType) {
  switch (joinType) {
    case kLeftOuterJoin:
      return " LEFT OUTER JOIN ";
    case kRightOuterJoin:
      return " RIGHT OUTER JOIN ";
    default:
      return " INNER JOIN ";
  }
}

// The links the chain goes through: the order of OrderJoinLinks, or the host's array.
class LinkSequence {
 public:
  LinkSequence(const OrderedLinks* ordered, const QueryInput& query)
      : ordered_(ordered), query_(query) {}
  uint16_t count() const { return ordered_ != nullptr ? ordered_->count() : query_.linkCount; }
  // May be null (host order only).
  const TableLink* operator[](uint16_t i) const {
    return ordered_ != nullptr ? (*ordered_)[i].link : query_.links[i];
  }

 private:
  const OrderedLinks* ordered_;
  const QueryInput& query_;
};

// The JOIN chain of family 2; marks the tables it writes in `written`.
PhysResult AppendJoinChain(const QueryInput& query, const LinkSequence& links, uint8_t* written,
                           bool* wroteAny, ClauseText& text) {
  Connection* connection = query.connection;
  bool jet = connection->DriverIsJetFamily() != 0;
  bool nested = connection->DriverIsJetOrSimba() != 0;
  const Layout& layout = LayoutOf(query);
  bool first = true;
  for (uint16_t i = 0; i < links.count(); ++i) {
    const TableLink* link = links[i];
    if (link == nullptr || !(jet || IsOuterJoinType(link->joinType))) continue;
    int32_t from = IndexOfInfo(query, link->fromTable);
    int32_t to = IndexOfInfo(query, link->toTable);
    if (from < 0 || to < 0) return kPhysCannotDo;
    written[from] = 1;
    written[to] = 1;
    if (first && nested) {
      // One "(" for each of the first count - 1 links of the order that the chain joins.
      // The order puts the joined links last (all of them with Jet, the outer ones with
      // Simba), so there is one for every joined link after the first, and each ") " below
      // closes the chain so far.
      for (uint16_t j = 0; j + 1 < links.count(); ++j) {
        const TableLink* opened = links[j];
        if (opened != nullptr && (jet || IsOuterJoinType(opened->joinType))) text.Append('(');
      }
    } else if (!first) {
      text.Append(nested ? layout.chainSeparator : layout.tableSeparator);
    }
    PhysResult result = kPhysSuccess;
    // In a nested chain every later link joins onto the chain so far.
    if (first || !nested) {
      result = AppendFromItem(text, connection, *query.dataFiles[from], query.infos[from]);
      if (result != kPhysSuccess) return result;
    }
    text.Append(JoinWords(link->joinType));
    result = AppendFromItem(text, connection, *query.dataFiles[to], query.infos[to]);
    if (result != kPhysSuccess) return result;
    text.Append(layout.onKeyword);
    result = BuildLinkConditions(query, *link, query.dataFiles[from]->identifierQuote, text);
    if (result != kPhysSuccess) return result;
    first = false;
    *wroteAny = true;
  }
  return kPhysSuccess;
}

}  // namespace

PhysResult BuildFromClause(const QueryInput& query, ClauseText& text) {
  Connection* connection = query.connection;
  for (uint16_t i = 0; i < query.tableCount; ++i) {
    if (query.dataFiles[i] == nullptr || query.infos[i] == nullptr) return kPhysCannotDo;
  }
  // Tables the JOIN chain has written, which the table list leaves out.
  OwnedBlock<uint8_t> written(AllocateArray<uint8_t>(query.tableCount));
  if (written.get() == nullptr) return kPhysOutOfMemory;
  bool wroteAny = false;

  bool anyLink = false;
  for (uint16_t i = 0; i < query.linkCount && !anyLink; ++i) anyLink = query.links[i] != nullptr;
  if (query.driverFamily == kJoinSyntaxFamily && anyLink) {
    OrderedLinks ordered;
    bool nested = connection->DriverIsJetOrSimba() != 0;
    if (nested) {
      PhysResult result = OrderJoinLinks(connection, query.links, query.linkCount, &ordered);
      if (result != kPhysSuccess) return result;
    }
    LinkSequence links(nested ? &ordered : nullptr, query);
    PhysResult result = AppendJoinChain(query, links, written.get(), &wroteAny, text);
    if (result != kPhysSuccess) return result;
    // The Jet chain joins every link and is the whole text.
    if (connection->DriverIsJetFamily() != 0) return kPhysSuccess;
  }

  const Layout& layout = LayoutOf(query);
  for (uint16_t i = 0; i < query.tableCount; ++i) {
    if (written.get()[i] != 0) continue;
    if (wroteAny) text.Append(layout.tableSeparator);
    if (query.driverFamily == kOuterKeywordFamily) {
      PhysResult result = AppendOuterKeywords(query, i, text);
      if (result != kPhysSuccess) return result;
    }
    PhysResult result = AppendFromItem(text, connection, *query.dataFiles[i], query.infos[i]);
    if (result != kPhysSuccess) return result;
    wroteAny = true;
  }
  return kPhysSuccess;
}

}  // namespace tamarind
