/*
 * Plans a query's outer joins as a flat list of steps, to be written in order. Plan checks the
 * links' tables, opens a tree at the first link still free, sweeps the links until that tree stops
 * growing, then looks for the next start. The members hold the steps, the tables already placed
 * and, for each link, the step that takes its extra conditions. Clear empties them before each
 * plan and after a failed one.
 */
#include "query/join_tree.h"

#include <algorithm>

#include "odbc/result_codes.h"
#include "query/link_conditions.h"
#include "query/query_input.h"
#include "query/table_reference.h"
#include "support/memory.h"

namespace tamarind {
namespace {

constexpr char kLeftJoin[] = " LEFT OUTER JOIN ";
constexpr char kRightJoin[] = " RIGHT OUTER JOIN ";
constexpr char kInnerJoin[] = " INNER JOIN ";

// The words that join one of the link's tables onto a tree holding the other: `newIsTo`
// tells which of them is the new one.
const char* JoinWordsFor(const TableLink& link, bool newIsTo) {
  switch (link.joinType) {
    case kLeftOuterJoin:
      return newIsTo ? kLeftJoin : kRightJoin;
    case kRightOuterJoin:
      return newIsTo ? kRightJoin : kLeftJoin;
    default:
      return kInnerJoin;
  }
}

}  // namespace

JoinTree::~JoinTree() { Clear(); }

void JoinTree::Clear() {
  Release(steps_);
  Release(inTree_);
  Release(attached_);
  steps_ = nullptr;
  inTree_ = nullptr;
  attached_ = nullptr;
  stepCount_ = 0;
}

PhysResult JoinTree::Plan(const QueryInput& query) {
  Clear();
  steps_ = AllocateArray<JoinStep>(query.tableCount);
  inTree_ = AllocateArray<uint8_t>(query.tableCount);
  attached_ = AllocateArray<uint16_t>(query.linkCount);
  OwnedBlock<uint8_t> taken(AllocateArray<uint8_t>(query.linkCount));
  OwnedBlock<uint16_t> stepOf(AllocateArray<uint16_t>(query.tableCount));  // of tree tables
  if (steps_ == nullptr || inTree_ == nullptr || attached_ == nullptr || taken.get() == nullptr ||
      stepOf.get() == nullptr) {
    Clear();
    return kPhysOutOfMemory;
  }
  // A null entry counts as not outer, so code past this test may dereference the link.
  auto isOuter = [&](uint16_t i) {
    return query.links[i] != nullptr && IsOuterJoinType(query.links[i]->joinType);
  };
  for (uint16_t i = 0; i < query.linkCount; ++i) {
    attached_[i] = kNotAttached;
    // Checked for every outer link before any step is made, so the casts of IndexOfInfo to
    // uint16_t further down never meet its negative result.
    if (isOuter(i) && (IndexOfInfo(query, query.links[i]->fromTable) < 0 ||
                       IndexOfInfo(query, query.links[i]->toTable) < 0)) {
      Clear();
      return kPhysCannotDo;
    }
  }

  for (uint16_t start = 0; start < query.linkCount; ++start) {
    if (!isOuter(start) || taken.get()[start] != 0) continue;
    // A link that no tree has taken touches no tree: each tree grows until no untaken link
    // has a table in it.
    auto root = static_cast<uint16_t>(IndexOfInfo(query, query.links[start]->fromTable));
    // Only the table is placed here. The starting link stays untaken until the sweep below finds
    // its fromTable in the tree and joins the other table.
    inTree_[root] = 1;
    stepOf.get()[root] = stepCount_;
    steps_[stepCount_++] = {nullptr, root, nullptr};
    for (bool grew = true; grew;) {
      grew = false;
      for (uint16_t i = 0; i < query.linkCount; ++i) {
        if (!isOuter(i) || taken.get()[i] != 0) continue;
        const TableLink& link = *query.links[i];
        auto from = static_cast<uint16_t>(IndexOfInfo(query, link.fromTable));
        auto to = static_cast<uint16_t>(IndexOfInfo(query, link.toTable));
        if (inTree_[from] == 0 && inTree_[to] == 0) continue;
        taken.get()[i] = 1;
        if (inTree_[from] != 0 && inTree_[to] != 0) {
          // With links A-B, B-C and C-A the tables get steps 0, 1 and 2; the third link finds both
          // its tables placed and goes to step max(2, 0) = 2.
          uint16_t later = std::max(stepOf.get()[from], stepOf.get()[to]);
          attached_[i] = steps_[later].link != nullptr ? later : kInWhere;
          continue;
        }
        bool newIsTo = inTree_[from] != 0;
        uint16_t added = newIsTo ? to : from;
        inTree_[added] = 1;
        stepOf.get()[added] = stepCount_;
        steps_[stepCount_++] = {&link, added, JoinWordsFor(link, newIsTo)};
        grew = true;
      }
    }
  }
  return kPhysSuccess;
}

}  // namespace tamarind
