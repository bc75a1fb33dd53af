#include "query/join_order.h"

#include <utility>

#include "odbc/connection.h"
#include "odbc/result_codes.h"
#include "query/link_conditions.h"
#include "support/memory.h"

namespace tamarind {
namespace {

// Table visits after which the walk enters no further table. A tree of links needs one
// visit per link plus the root's, which this always covers (there are at most 65,535
// links); only link sets with very many paths to the same tables reach it.
constexpr uint32_t kWalkBudget = 65536;
constexpr uint16_t kNoLink = UINT16_MAX;

// One table on the walk's path: the link that led to it, its depth and where the search for
// its next outgoing link resumes.
struct WalkFrame {
  const DataFileInfo* table;
  int32_t depth;
  uint16_t next;  // entry index
  uint16_t via;   // entry index, kNoLink for the root
};

bool IsToTable(const OrderedLink* entries, uint16_t count, const DataFileInfo* table) {
  for (uint16_t i = 0; i < count; ++i) {
    if (entries[i].link->toTable == table) return true;
  }
  return false;
}

// Sets the depth of every entry the depth-first walk from the root reaches.
PhysResult AssignDepths(OrderedLink* entries, uint16_t count) {
  const DataFileInfo* root = nullptr;
  for (uint16_t i = 0; i < count && root == nullptr; ++i) {
    if (!IsToTable(entries, count, entries[i].link->fromTable)) root = entries[i].link->fromTable;
  }
  if (root == nullptr) return kPhysSuccess;  // every table is entered by a link

  // Every frame but the root's entered through a distinct link still on the path, so the
  // path never holds more than count + 1 frames.
  OwnedBlock<WalkFrame> frameBlock(AllocateArray<WalkFrame>(static_cast<size_t>(count) + 1));
  OwnedBlock<uint8_t> onPathBlock(AllocateArray<uint8_t>(count));
  WalkFrame* frames = frameBlock.get();
  uint8_t* onPath = onPathBlock.get();
  if (frames == nullptr || onPath == nullptr) return kPhysOutOfMemory;
  size_t top = 0;
  frames[0] = {root, 0, 0, kNoLink};
  uint32_t visits = 1;
  for (;;) {
    WalkFrame& frame = frames[top];
    uint16_t j = frame.next;
    while (j < count && (entries[j].link->fromTable != frame.table || onPath[j] != 0)) ++j;
    if (j >= count) {
      if (frame.via != kNoLink) onPath[frame.via] = 0;
      if (top == 0) break;
      --top;
      continue;
    }
    frame.next = static_cast<uint16_t>(j + 1);
    entries[j].depth = frame.depth;
    if (visits >= kWalkBudget) continue;
    ++visits;
    onPath[j] = 1;
    frames[top + 1] = {entries[j].link->toTable, frame.depth + 1, 0, j};
    ++top;
  }
  return kPhysSuccess;
}

// Stable insertion sort of entries[first, last) by ascending depth.
void StableSortByDepth(OrderedLink* entries, uint16_t first, uint16_t last) {
  for (uint16_t i = first + 1; i < last; ++i) {
    OrderedLink moving = entries[i];
    uint16_t j = i;
    for (; j > first && entries[j - 1].depth > moving.depth; --j) entries[j] = entries[j - 1];
    entries[j] = moving;
  }
}

bool IsOuter(const OrderedLink& entry) { return IsOuterJoinType(entry.link->joinType); }

void OrderForJet(OrderedLink* entries, uint16_t count) {
  StableSortByDepth(entries, 0, count);
  for (uint16_t i = 0; i + 1 < count; ++i) {
    OrderedLink& a = entries[i];
    OrderedLink& b = entries[i + 1];
    // Unreached links have no real depth between them: they keep their list order.
    if (a.depth != b.depth || a.depth == kUnreachedDepth) continue;
    if (!IsOuter(a) && IsOuter(b)) continue;
    std::swap(a, b);
  }
}

void OrderForSimba(OrderedLink* entries, uint16_t count) {
  if (count == 0) return;
  int32_t front = 0;
  int32_t back = count - 1;
  for (;;) {
    while (front < count && !IsOuter(entries[front])) ++front;
    while (back >= 0 && IsOuter(entries[back])) --back;
    if (front >= back) break;
    std::swap(entries[front], entries[back]);
    ++front;
    --back;
  }
  uint16_t firstOuter = 0;
  while (firstOuter < count && !IsOuter(entries[firstOuter])) ++firstOuter;
  StableSortByDepth(entries, firstOuter, count);
}

}  // namespace

OrderedLinks::~OrderedLinks() { Release(entries_); }

PhysResult OrderJoinLinks(Connection* connection, TableLink* const* links, uint16_t linkCount,
                          OrderedLinks* ordered) {
  uint16_t count = 0;
  for (uint16_t i = 0; i < linkCount; ++i) {
    if (links[i] != nullptr) ++count;
  }
  OrderedLink* entries = AllocateArray<OrderedLink>(count);
  if (entries == nullptr) return kPhysOutOfMemory;
  for (uint16_t i = 0, n = 0; i < linkCount; ++i) {
    if (links[i] != nullptr) entries[n++] = {links[i], kUnreachedDepth};
  }
  if (AssignDepths(entries, count) != kPhysSuccess) {
    Release(entries);
    return kPhysOutOfMemory;
  }
  if (connection->DriverIsJetFamily() != 0) {
    OrderForJet(entries, count);
  } else if (connection->DriverIsSimbaFamily() != 0) {
    OrderForSimba(entries, count);
  }
  Release(ordered->entries_);
  ordered->entries_ = entries;
  ordered->count_ = count;
  return kPhysSuccess;
}

}  // namespace tamarind
