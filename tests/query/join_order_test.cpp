// The order of a nested JOIN chain for Jet and Simba drivers: depths by a depth-first walk
// from the root table, then each family's reordering; and the walk on link sets that are not
// trees (cycles, no root, several paths, very many paths), which must end and stay inside
// the list.
#include "query/join_order.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "odbc/connection.h"
#include "query/link_conditions.h"
#include "support/memory.h"

namespace tamarind {
namespace {

enum class Driver { kPlain, kJet, kSimba };

Connection ConnectionFor(Driver driver) {
  Connection connection;
  connection.driverIsJetFamilyOnce = 1;
  connection.driverIsJetFamily = driver == Driver::kJet ? 1 : 0;
  connection.driverIsSimbaFamilyOnce = 1;
  connection.driverIsSimbaFamily = driver == Driver::kSimba ? 1 : 0;
  return connection;
}

// Tables are letters; a link is from, to and join type.
struct LinkSpec {
  char from;
  char to;
  int16_t joinType;
};

constexpr int32_t kNoDepth = -1;  // expected: never reached

class Links {
 public:
  explicit Links(const std::vector<LinkSpec>& specs) : tables_(26) {
    links_.reserve(specs.size());
    for (const LinkSpec& shape : specs) {
      TableLink link{};
      link.fromTable = &tables_[shape.from - 'A'];
      link.toTable = &tables_[shape.to - 'A'];
      link.fieldPairCount = 1;
      link.joinType = shape.joinType;
      links_.push_back(link);
    }
    for (TableLink& link : links_) pointers_.push_back(&link);
  }
  TableLink* const* array() const { return pointers_.data(); }
  uint16_t count() const { return static_cast<uint16_t>(pointers_.size()); }
  size_t IndexOf(const TableLink* link) const { return static_cast<size_t>(link - links_.data()); }

 private:
  std::vector<DataFileInfo> tables_;
  std::vector<TableLink> links_;
  std::vector<TableLink*> pointers_;
};

struct OrderCase {
  const char* label;
  Driver driver;
  std::vector<LinkSpec> links;
  std::vector<size_t> order;    // input positions in the expected order
  std::vector<int32_t> depths;  // per input link
};

const OrderCase kOrderCases[] = {
    // Depths 1, 0, 0, 1; equal-depth neighbours swap unless an inner link precedes an outer.
    {"tree, jet",
     Driver::kJet,
     {{'B', 'D', 3}, {'A', 'B', 3}, {'A', 'C', 4}, {'C', 'E', 3}},
     {1, 2, 3, 0},
     {1, 0, 0, 1}},
    {"outer links move back among equals, jet",
     Driver::kJet,
     {{'A', 'B', 4}, {'A', 'C', 3}, {'A', 'D', 3}},
     {1, 2, 0},
     {0, 0, 0}},
    {"inner before outer stays, jet",
     Driver::kJet,
     {{'A', 'B', 3}, {'A', 'C', 4}, {'A', 'D', 3}},
     {0, 2, 1},
     {0, 0, 0}},
    {"tree, simba",
     Driver::kSimba,
     {{'B', 'D', 3}, {'A', 'B', 3}, {'A', 'C', 4}, {'C', 'E', 3}},
     {0, 1, 3, 2},
     {1, 0, 0, 1}},
    {"outer links sorted by depth, simba",
     Driver::kSimba,
     {{'B', 'C', 5}, {'A', 'D', 3}, {'A', 'B', 4}},
     {1, 2, 0},
     {1, 0, 0}},
    {"other drivers keep the host's order",
     Driver::kPlain,
     {{'B', 'D', 3}, {'A', 'B', 4}},
     {0, 1},
     {1, 0}},
    // D is reached through B at depth 2 and again from A at depth 1; the last visit counts.
    {"table reachable along two paths",
     Driver::kJet,
     {{'A', 'B', 3}, {'B', 'D', 3}, {'A', 'D', 3}, {'D', 'E', 3}},
     {2, 0, 3, 1},
     {0, 1, 0, 1}},
    {"cycle below the root",
     Driver::kJet,
     {{'R', 'A', 3}, {'A', 'B', 3}, {'B', 'A', 3}},
     {0, 1, 2},
     {0, 1, 2}},
    {"self link below the root", Driver::kJet, {{'R', 'A', 3}, {'A', 'A', 3}}, {0, 1}, {0, 1}},
    {"rootless cycle, jet",
     Driver::kJet,
     {{'A', 'B', 3}, {'B', 'A', 3}, {'B', 'C', 4}},
     {0, 1, 2},
     {kNoDepth, kNoDepth, kNoDepth}},
    {"rootless cycle, simba",
     Driver::kSimba,
     {{'A', 'B', 4}, {'B', 'A', 3}},
     {1, 0},
     {kNoDepth, kNoDepth}},
    {"self link only", Driver::kJet, {{'A', 'A', 3}}, {0}, {kNoDepth}},
    // C -> D belongs to another tree than the root's: it follows the reached links.
    {"second tree",
     Driver::kJet,
     {{'A', 'B', 3}, {'C', 'D', 3}, {'B', 'E', 3}},
     {0, 2, 1},
     {0, kNoDepth, 1}},
};

TEST(JoinOrderTest, OrdersLinksByTheDriversRules) {
  for (const OrderCase& c : kOrderCases) {
    SCOPED_TRACE(c.label);
    Connection connection = ConnectionFor(c.driver);
    Links links(c.links);
    OrderedLinks ordered;
    ASSERT_EQ(OrderJoinLinks(&connection, links.array(), links.count(), &ordered), 0);
    ASSERT_EQ(ordered.count(), c.order.size());
    std::vector<size_t> order;
    std::vector<int32_t> depths(c.links.size());
    for (uint16_t i = 0; i < ordered.count(); ++i) {
      size_t input = links.IndexOf(ordered[i].link);
      order.push_back(input);
      depths[input] = ordered[i].depth == kUnreachedDepth ? kNoDepth : ordered[i].depth;
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(depths, c.depths);
  }
}

TEST(JoinOrderTest, SkipsNullLinksAndLeavesTheHostsArrayAlone) {
  Connection connection = ConnectionFor(Driver::kJet);
  Links links({{'B', 'C', 3}, {'A', 'B', 3}});
  std::vector<TableLink*> withNulls = {nullptr, links.array()[0], nullptr, links.array()[1]};
  std::vector<TableLink*> before = withNulls;
  OrderedLinks ordered;
  ASSERT_EQ(OrderJoinLinks(&connection, withNulls.data(), 4, &ordered), 0);
  ASSERT_EQ(ordered.count(), 2);
  EXPECT_EQ(ordered[0].link, links.array()[1]);
  EXPECT_EQ(ordered[1].link, links.array()[0]);
  EXPECT_EQ(withNulls, before);

  OrderedLinks none;
  ASSERT_EQ(OrderJoinLinks(&connection, withNulls.data(), 0, &none), 0);
  EXPECT_EQ(none.count(), 0);
}

// A chain of diamonds has 2^30 paths from the root to its end: the walk must stop well
// before it has followed them all. A long chain given deepest first needs no recursion.
TEST(JoinOrderTest, EndsOnManyPathsAndLongChains) {
  Connection connection = ConnectionFor(Driver::kJet);
  std::vector<DataFileInfo> tables(200);
  std::vector<TableLink> diamonds;
  for (size_t i = 0; i < 30; ++i) {
    DataFileInfo* top = &tables[3 * i];
    DataFileInfo* left = &tables[3 * i + 1];
    DataFileInfo* right = &tables[3 * i + 2];
    DataFileInfo* bottom = &tables[3 * i + 3];
    using Edge = std::pair<DataFileInfo*, DataFileInfo*>;
    for (auto [from, to] :
         {Edge{top, left}, Edge{top, right}, Edge{left, bottom}, Edge{right, bottom}}) {
      TableLink link{};
      link.fromTable = from;
      link.toTable = to;
      link.joinType = 3;
      diamonds.push_back(link);
    }
  }
  std::vector<TableLink*> pointers;
  for (TableLink& link : diamonds) pointers.push_back(&link);
  OrderedLinks ordered;
  ASSERT_EQ(OrderJoinLinks(&connection, pointers.data(), static_cast<uint16_t>(pointers.size()),
                           &ordered),
            0);
  ASSERT_EQ(ordered.count(), pointers.size());
  EXPECT_EQ(ordered[0].depth, 0);

  constexpr size_t kChain = 5000;
  std::vector<DataFileInfo> chainTables(kChain + 1);
  std::vector<TableLink> chain(kChain);
  std::vector<TableLink*> deepestFirst;
  for (size_t i = 0; i < kChain; ++i) {
    chain[i] = TableLink{};
    chain[i].fromTable = &chainTables[i];
    chain[i].toTable = &chainTables[i + 1];
    chain[i].joinType = 3;
  }
  for (size_t i = kChain; i-- > 0;) deepestFirst.push_back(&chain[i]);
  OrderedLinks sorted;
  ASSERT_EQ(OrderJoinLinks(&connection, deepestFirst.data(), kChain, &sorted), 0);
  for (uint16_t i = 0; i < kChain; ++i) {
    ASSERT_EQ(sorted[i].link, &chain[i]) << i;
    ASSERT_EQ(sorted[i].depth, i);
  }
}

TEST(JoinOrderTest, OutOfMemoryAnswers2AndLeavesNothing) {
  for (Driver driver : {Driver::kJet, Driver::kSimba}) {
    Connection connection = ConnectionFor(driver);
    Links links({{'A', 'B', 3}, {'B', 'C', 4}});
    int64_t live = allocation::LiveBlocks();
    for (uint64_t n = 1;; ++n) {
      ASSERT_LT(n, 10u);
      allocation::FailNth(n);
      PhysResult result;
      {
        OrderedLinks ordered;
        result = OrderJoinLinks(&connection, links.array(), links.count(), &ordered);
        if (result != 0) {
          EXPECT_EQ(ordered.count(), 0);
        }
      }
      bool failed = allocation::InjectedFailureHappened();
      allocation::FailNth(0);
      EXPECT_EQ(allocation::LiveBlocks(), live);
      if (!failed) {
        EXPECT_EQ(result, 0);
        break;
      }
      EXPECT_EQ(result, 2) << n;
    }
  }
}

}  // namespace
}  // namespace tamarind
