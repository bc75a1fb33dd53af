// The order in which the Jet and Simba drivers need the links of a nested JOIN chain: every
// link after the first must join a table that the links before it have brought in, and the
// drivers accept outer joins only in certain positions.
#ifndef TAMARIND_QUERY_JOIN_ORDER_H_
#define TAMARIND_QUERY_JOIN_ORDER_H_

#include <cstdint>

#include "tamarind/host_records.h"

namespace tamarind {

// Depth of a link that the walk from the root table never reaches (no root, a link of
// another tree than the root's, or a table beyond the walk's budget).
constexpr int32_t kUnreachedDepth = INT32_MAX;

struct OrderedLink {
  TableLink* link;  // the host's record; never null
  int32_t depth;    // distance of its fromTable from the root table, or kUnreachedDepth
};

// The links in their new order. Owns its array (plug-in allocator); the links are the
// host's.
class OrderedLinks {
 public:
  OrderedLinks() = default;
  ~OrderedLinks();
  OrderedLinks(const OrderedLinks&) = delete;
  OrderedLinks& operator=(const OrderedLinks&) = delete;

  uint16_t count() const { return count_; }
  const OrderedLink& operator[](uint16_t i) const { return entries_[i]; }

 private:
  friend PhysResult OrderJoinLinks(Connection* connection, TableLink* const* links,
                                   uint16_t linkCount, OrderedLinks* ordered);
  OrderedLink* entries_ = nullptr;
  uint16_t count_ = 0;
};

// Orders the non-null entries of `links` (the host's array is not changed) into *ordered,
// replacing what it held.
//
// Depths: the root table is the fromTable of the first link whose fromTable is no link's
// toTable. A depth-first walk from the root at depth 0 gives, for a table at depth d, every
// link from that table (in list order) depth d and walks its toTable at depth d + 1 before
// the next link is looked at. A link reached along several paths keeps the depth of its
// last visit. Links that are not expected in a tree are handled so that the walk always
// ends: a link is not followed again while the walk is inside it (a cycle is cut where it
// closes), and after 65,536 table visits no further table is entered (a set with very many
// paths to the same tables); links never reached keep kUnreachedDepth, so that they follow
// the reached ones in their list order.
//
// Jet family: a stable sort by ascending depth, then one pass over neighbours i, i + 1 from
// the start that swaps two reached links of equal depth unless the first is not an outer
// join and the second is. Simba family (not Jet): the outer links are moved behind the
// others by swapping the first outer link from the front with the last other link from the
// back while the front one is before the back one; then the outer links are stably sorted
// by ascending depth. Any other driver: list order.
//
// Results: 0, or 2 when memory runs out (*ordered stays empty).
PhysResult OrderJoinLinks(Connection* connection, TableLink* const* links, uint16_t linkCount,
                          OrderedLinks* ordered);

}  // namespace tamarind

#endif  // TAMARIND_QUERY_JOIN_ORDER_H_
