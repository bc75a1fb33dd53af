// The ORDER BY list: qualified, quoted columns with their directions in both layouts, the
// qualifier by the driver's correlation-name support, and the failures.
#include "query/order_by.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "odbc/result_codes.h"
#include "query/order_assembly_support.h"
#include "support/memory.h"
#include "support/plugin_scope.h"

namespace tamarind {
namespace {

using testing::HandMadeTables;
using testing::RunTwoPasses;
using testing::TwoPassText;

// One entry of a test's ORDER BY list. Build turns it into a SortItem, which takes the field
// before the alias, so the two names change places there.
struct SortColumn {
  const char* alias;
  const char* field;
  bool ascending;
};

// Runs BuildOrderBy over a connection with preset traits and hand-made tables, so no driver is
// needed. The connection and the sort items are members, while the tables and the query live for
// one Build call. A test therefore gets back results and text, not pointers into the query.
class OrderByTest : public ::testing::Test {
 protected:
  // Builds the list for `columns` over the tables Customer, Orders and "Order Lines" (alias
  // Order_Lines), all with identifier quote `quote`.
  TwoPassText Build(int16_t correlationNames, const char* quote,
                    const std::vector<SortColumn>& columns, bool display = false,
                    int16_t maxTableNameLength = 0) {
    // The traits come first because they decide how a table is qualified: 0 gives the table's own
    // name, 1 an alias that must differ from it, 2 the alias as it is. The quote goes to both the
    // traits and the tables, so the two must agree.
    testing::PresetTraits(connection_, correlationNames, quote, maxTableNameLength);
    HandMadeTables tables(
        &connection_,
        {{"Customer", "Customer"}, {"Orders", "Orders"}, {"Order Lines", "Order_Lines"}}, quote);
    // A test may call Build several times, so the items of the previous list go first.
    items_.clear();
    for (const SortColumn& column : columns) {
      // SortItem has non-const pointers, hence the casts. The strings are not copied here, so they
      // have to stay alive until the list is built.
      items_.push_back({const_cast<char*>(column.field), const_cast<char*>(column.alias),
                        static_cast<int16_t>(column.ascending ? 1 : 0)});
    }
    // The array's address is taken after the last push_back, since a growing vector may move its
    // items.
    SortList sortList = {items_.data(), static_cast<uint16_t>(items_.size())};
    QueryInput query = tables.Query(&connection_);
    query.sortList = &sortList;
    query.display = display;
    // The query is captured by reference and points to locals of this method, which is enough
    // because both passes end before Build returns.
    return RunTwoPasses([&](ClauseText& text) { return BuildOrderBy(query, text); });
  }

  testing::BuiltInPluginScope plugin_;
  Connection connection_;
  std::vector<SortItem> items_;
};

TEST_F(OrderByTest, ListsQualifiedColumnsWithDirections) {
  struct Case {
    const char* what;
    int16_t correlationNames;
    const char* quote;
    int16_t maxTableNameLength;
    bool display;
    std::vector<SortColumn> columns;
    const char* expected;
  };
  // With the two-character quote '' the name a''b holds one whole quote. That quote is doubled to
  // four characters and the name is wrapped in one quote on either side, which gives ''a''''b''.
  const std::vector<Case> cases = {
      {"the two sort columns of a customer report",
       2,
       "",
       0,
       false,
       {{"Customer", "Name", true}, {"Orders", "Amount", false}},
       "Customer.Name ASC, Orders.Amount DESC"},
      {"the same in the display layout",
       2,
       "",
       0,
       true,
       {{"Customer", "Name", true}, {"Orders", "Amount", false}},
       "Customer.Name ASC,\r\n    Orders.Amount DESC"},
      {"a quote inside a column name is doubled",
       2,
       "\"",
       0,
       false,
       {{"Customer", "Na\"me", false}},
       "Customer.\"Na\"\"me\" DESC"},
      {"a two-character quote is doubled as a whole",
       2,
       "''",
       0,
       false,
       {{"Customer", "a''b", true}},
       "Customer.''a''''b'' ASC"},
      {"the alias is sanitised for the qualifier",
       2,
       "\"",
       0,
       false,
       {{"Order Lines", "Quantity", true}},
       "Order_Lines.\"Quantity\" ASC"},
      {"correlation names that must differ get a 1",
       1,
       "",
       0,
       false,
       {{"Orders", "Amount", true}},
       "Orders1.Amount ASC"},
      {"at the longest table name the alias loses a character for the 1",
       1,
       "",
       6,
       false,
       {{"Orders", "Amount", true}, {"Customer", "Name", false}},
       "Order1.Amount ASC, Customer1.Name DESC"},
      {"without correlation names the alias's own table qualifies",
       0,
       "\"",
       0,
       false,
       {{"Order_Lines", "Quantity", false}, {"Orders", "Amount", true}},
       "\"Order Lines\".\"Quantity\" DESC, \"Orders\".\"Amount\" ASC"},
      {"any nonzero direction is ascending",
       2,
       "",
       0,
       false,
       {{"Orders", "Amount", true}},
       "Orders.Amount ASC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With the limit 6, Orders is already six characters long, so it is cut to Order and becomes
    // Order1, again six characters. Customer has eight, does not sit at the limit, and becomes
    // Customer1 uncut.
    TwoPassText list =
        Build(c.correlationNames, c.quote, c.columns, c.display, c.maxTableNameLength);
    EXPECT_EQ(list.result, 0);
    EXPECT_EQ(list.text, c.expected);
  }
}

TEST_F(OrderByTest, HostAliasIsNotChanged) {
  // A writable array rather than a literal: sanitising in place would turn the space into an
  // underscore here, and the comparison at the end would show it.
  char alias[] = "Order Lines";
  TwoPassText list = Build(2, "", {{alias, "Quantity", true}});
  EXPECT_EQ(list.text, "Order_Lines.Quantity ASC");
  EXPECT_STREQ(alias, "Order Lines");
}

TEST_F(OrderByTest, NoSortOrderGivesNoText) {
  testing::PresetTraits(connection_, 2, "");
  HandMadeTables tables(&connection_, {{"Customer", "Customer"}}, "");
  SortItem item = {const_cast<char*>("Name"), const_cast<char*>("Customer"), 1};
  // A usable array with a count of zero: the count alone must make the list empty.
  const SortList noItems = {&item, 0};
  // The opposite case, a count of 3 with no array, which must not be followed.
  const SortList noArray = {nullptr, 3};
  for (const SortList* sortList : {static_cast<const SortList*>(nullptr), &noItems, &noArray}) {
    QueryInput query = tables.Query(&connection_);
    query.sortList = sortList;
    TwoPassText list = RunTwoPasses([&](ClauseText& text) { return BuildOrderBy(query, text); });
    EXPECT_EQ(list.result, 0);
    // The measuring pass must ask for no bytes at all, not just yield an empty string in the
    // writing pass.
    EXPECT_EQ(list.measured, 0u);
    EXPECT_EQ(list.text, "");
  }
}

TEST_F(OrderByTest, UnknownAliasWithoutCorrelationNamesCannotBeBuilt) {
  // The first column resolves and the second does not. One unknown alias fails the whole list,
  // with no partial text accepted as success.
  EXPECT_EQ(Build(0, "\"", {{"Orders", "Amount", true}, {"Suppliers", "Name", true}}).result,
            kPhysCannotDo);
  // A null alias has no table to match, so it ends like an unknown one.
  EXPECT_EQ(Build(0, "\"", {{nullptr, "Amount", true}}).result, kPhysCannotDo);
  // The aliases are compared as the host gave them, before sanitising.
  EXPECT_EQ(Build(0, "\"", {{"Order Lines", "Quantity", true}}).result, kPhysCannotDo);
  // With correlation names the first table qualifies whatever the alias is.
  EXPECT_EQ(Build(2, "", {{"Suppliers", "Name", true}}).text, "Suppliers.Name ASC");
}

TEST_F(OrderByTest, QueryWithoutTablesCannotBeBuilt) {
  testing::PresetTraits(connection_, 2, "");
  SortItem item = {const_cast<char*>("Name"), const_cast<char*>("Customer"), 1};
  SortList sortList = {&item, 1};
  // The query keeps its default members and so has no tables, while the sort list itself is valid.
  // The failure must therefore come from the missing tables.
  QueryInput query;
  query.connection = &connection_;
  query.sortList = &sortList;
  // A single measuring pass is enough, because the refusal has to come before any text is written.
  ClauseText measuring;
  EXPECT_EQ(BuildOrderBy(query, measuring), kPhysCannotDo);
}

TEST_F(OrderByTest, OutOfMemoryIsReportedWithoutLeaks) {
  int64_t live = allocation::LiveBlocks();
  // With correlation names the qualifier is the alias; without them it is the quoted table
  // name, which needs memory of its own.
  for (int16_t correlationNames : {2, 0}) {
    // Starts as out of memory just to enter the loop below.
    PhysResult result = kPhysOutOfMemory;
    // Round n makes the nth allocation fail. The loop ends with the first round that does not
    // report out of memory, normally the one where n exceeds the allocations Build makes; 50
    // bounds it if that round never comes.
    for (uint64_t n = 1; result == kPhysOutOfMemory && n < 50; ++n) {
      allocation::FailNth(n);
      result =
          Build(correlationNames, "\"", {{"Customer", "Name", true}, {"Orders", "Amount", false}})
              .result;
      bool injected = allocation::InjectedFailureHappened();
      allocation::FailNth(0);
      EXPECT_EQ(allocation::LiveBlocks(), live) << n;
      // A failure that was really injected must be reported as out of memory, and a round without
      // one must succeed. A swallowed failure would show up here.
      EXPECT_EQ(result, injected ? kPhysOutOfMemory : 0) << correlationNames << " " << n;
    }
    // Proves that the loop ended with a complete build and not by reaching its bound.
    EXPECT_EQ(result, 0);
  }
}

}  // namespace
}  // namespace tamarind
