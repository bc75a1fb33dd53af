// The outer joins of a family-2 driver that is neither Jet nor Simba, as join trees in the
// FROM text: each table once, every ON condition naming only tables joined before it.
#ifndef TAMARIND_QUERY_JOIN_TREE_H_
#define TAMARIND_QUERY_JOIN_TREE_H_

#include <cstdint>

#include "tamarind/host_records.h"

namespace tamarind {

struct QueryInput;

// One step of the FROM text: a tree's first table (link null), or a table joined onto the
// tree so far through `link`.
struct JoinStep {
  const TableLink* link;  // the host's record; null for a tree's first table
  uint16_t table;         // index in the query of the table this step writes
  const char* joinWords;  // " LEFT OUTER JOIN " etc.; null for a tree's first table
};

// The plan is made from the outer links (types 4, 5 and 6) in host order:
// - A tree starts at the fromTable of the first outer link that no tree holds yet. It then
//   grows by every outer link with exactly one table in it, in passes over the links in
//   host order until a pass adds nothing; that link's other table is joined onto the tree.
// - The join words keep the link's meaning whichever of its tables is the new one: the
//   optional side joined onto the tree is a LEFT OUTER JOIN, the side whose every record is
//   kept is a RIGHT OUTER JOIN (a type 4 link from the tree to a new table, or a type 5 link
//   from a new table to the tree, is a LEFT OUTER JOIN; the other two cases RIGHT). Type 6
//   is an INNER JOIN, as the single-link form writes it. So a lone link, and every tree
//   grown from its from-table, reads "from LEFT/RIGHT OUTER JOIN to" as before.
// - An outer link whose two tables are already in the tree (a second link between the same
//   tables, or one that closes a cycle) cannot join a table twice: its conditions are added,
//   after " AND ", to the ON conditions of the step that joined the later of its two tables,
//   the first place where both are known. A link of a tree's first table to itself has no
//   such step; its conditions go to the WHERE clause with the other links'.
// Tables that no outer link names stay out of the trees (the FROM text lists them after the
// trees). Every pass but the last adds a table, so planning ends after at most one pass per
// table.
class JoinTree {
 public:
  JoinTree() = default;
  ~JoinTree();
  JoinTree(const JoinTree&) = delete;
  JoinTree& operator=(const JoinTree&) = delete;

  // Results: 0; 2 when memory runs out; 7 when an outer link names a table that is not one
  // of the query's DataFileInfo records.
  PhysResult Plan(const QueryInput& query);

  uint16_t stepCount() const { return stepCount_; }
  const JoinStep& step(uint16_t i) const { return steps_[i]; }
  // Whether the outer link at `linkIndex` of the host's array goes to the WHERE clause.
  bool ConditionsInWhere(uint16_t linkIndex) const {
    return attached_ != nullptr && attached_[linkIndex] == kInWhere;
  }
  // Whether the outer link at `linkIndex` adds its conditions to those of step `step`.
  bool AddsToStep(uint16_t linkIndex, uint16_t step) const {
    return attached_ != nullptr && attached_[linkIndex] == step;
  }

 private:
  static constexpr uint16_t kNotAttached = UINT16_MAX;
  static constexpr uint16_t kInWhere = UINT16_MAX - 1;  // steps are fewer: one per table
  void Clear();
  JoinStep* steps_ = nullptr;     // owned (plug-in allocator), one per table at most
  uint16_t stepCount_ = 0;
  uint8_t* inTree_ = nullptr;     // owned, one per table
  uint16_t* attached_ = nullptr;  // owned, one per host link: a step, kInWhere or kNotAttached
};

}  // namespace tamarind

#endif  // TAMARIND_QUERY_JOIN_TREE_H_
