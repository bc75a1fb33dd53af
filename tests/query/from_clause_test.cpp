// The FROM text and the link conditions in every join dialect: a plain table list with the
// conditions in WHERE (families 0, 1 and 4), outer joins as join trees (family 2), the
// nested JOIN chains of the Jet and Simba drivers, and the qualifiers each correlation-name
// rule gives.
#include "query/from_clause.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "odbc/result_codes.h"
#include "query/link_conditions.h"
#include "query/select_from_support.h"
#include "support/memory.h"
#include "support/plugin_scope.h"

namespace tamarind {
namespace {

using testing::BuiltInPluginScope;
using testing::FieldSpec;
using testing::QueryTables;
using testing::RunBuilder;
using testing::RunTwoPasses;

// Test-body locals are destroyed before TearDown runs, so the table records, clause texts and
// results a test built must have given back their memory by then. A block that a builder leaves
// behind fails the test even when its text was right.
class FromClauseTest : public ::testing::Test {
 protected:
  // The baseline is taken here and not at zero because plugin_ is constructed before SetUp and
  // destroyed after TearDown; whatever it holds counts on both sides of the comparison.
  void SetUp() override { live_ = allocation::LiveBlocks(); }
  void TearDown() override { EXPECT_EQ(allocation::LiveBlocks(), live_); }

  BuiltInPluginScope plugin_;
  int64_t live_ = 0;
};

// Customer, Orders and (optionally) Items; Customer.CustID -> Orders.CustID is a left outer
// link, Orders.OrderID -> Items.OrderID a link of `itemsJoin`.
void AddExampleTables(QueryTables& tables, bool withItems, int16_t itemsJoin = 3) {
  // Links name tables by the order in which they were added, here Customer 0, Orders 1 and Items
  // 2, so the helper must be called on a QueryTables that has no tables yet. Tests that need
  // further tables add them afterwards.
  tables.AddTable("Customer", "Customer", {FieldSpec{"CustID"}});
  tables.AddTable("Orders", "Orders", {FieldSpec{"OrderID"}, FieldSpec{"CustID"}});
  tables.AddLink(0, 1, kLeftOuterJoin, {{"CustID", "CustID"}});
  if (withItems) {
    tables.AddTable("Items", "Items", {FieldSpec{"OrderID"}});
    tables.AddLink(1, 2, itemsJoin, {{"OrderID", "OrderID"}});
  }
}

// The tests turn this into two flags by comparing with kJet and kSimba, so at most one of them is
// set and kPlain clears both.
enum class Driver { kPlain, kJet, kSimba };

// One row holds the settings of a query followed by the two exact texts expected from it. The
// texts are compared character by character, so doubled and trailing blanks in them count.
struct DialectCase {
  const char* label;
  DriverFamilyCode family;
  Driver driver;
  bool withItems;
  // Has an effect only when withItems is true; the two-table rows carry 3 merely to fill the
  // column. 3 is the equal link, written with a plain = or as INNER JOIN.
  int16_t itemsJoin;
  bool display;
  // Put around table and column names but not around aliases, as in "Customer" Customer and
  // Customer."CustID". An empty string leaves the names bare.
  const char* quote;
  // With 2 the alias follows the table name as given. With 1 an alias equal to its table name is
  // made different, so Customer becomes Customer1 in both clauses. With 0 no alias is written,
  // columns are qualified by the table name itself, and the blank that would precede the alias
  // stays in the FROM text.
  int16_t correlationNames;
  const char* from;
  // An empty string means that the joins are complete in FROM; BuildJoinConditions must then still
  // answer 0 and write nothing.
  const char* where;
};

// In the display rows a list item goes on a new line indented by four blanks and an ON condition
// on one indented by eight. Jet and Simba part ways on the equal Items link: Jet nests it as an
// INNER JOIN around the parenthesised first join, while Simba lists Items separately and leaves
// the condition to WHERE. When both links are outer, Simba nests them too.
const DialectCase kDialectCases[] = {
    {"family 0", kStarEqualsFamily, Driver::kPlain, false, 3, false, "", 2, "Customer Customer, Orders Orders",
     "Customer.CustID *= Orders.CustID"},
    {"family 1", kOracleFamily, Driver::kPlain, false, 3, false, "", 2, "Customer Customer, Orders Orders",
     "Customer.CustID = Orders.CustID (+)"},
    {"family 2", kJoinSyntaxFamily, Driver::kPlain, false, 3, false, "", 2,
     "Customer Customer LEFT OUTER JOIN Orders Orders ON Customer.CustID = Orders.CustID", ""},
    {"family 4", kOuterKeywordFamily, Driver::kPlain, false, 3, false, "", 2,
     "Customer Customer,  OUTER Orders Orders", "Customer.CustID = Orders.CustID"},
    {"family 0 display", kStarEqualsFamily, Driver::kPlain, false, 3, true, "", 2,
     "Customer Customer,\r\n    Orders Orders", "Customer.CustID *= Orders.CustID"},
    {"family 2 display", kJoinSyntaxFamily, Driver::kPlain, false, 3, true, "", 2,
     "Customer Customer LEFT OUTER JOIN Orders Orders ON\r\n        Customer.CustID = "
     "Orders.CustID",
     ""},
    {"family 4 display", kOuterKeywordFamily, Driver::kPlain, false, 3, true, "", 2,
     "Customer Customer,\r\n     OUTER Orders Orders", "Customer.CustID = Orders.CustID"},
    {"family 0, three tables", kStarEqualsFamily, Driver::kPlain, true, 3, false, "", 2,
     "Customer Customer, Orders Orders, Items Items",
     "Customer.CustID *= Orders.CustID AND Orders.OrderID = Items.OrderID"},
    {"family 0, three tables, display", kStarEqualsFamily, Driver::kPlain, true, 3, true, "", 2,
     "Customer Customer,\r\n    Orders Orders,\r\n    Items Items",
     "Customer.CustID *= Orders.CustID AND\r\n    Orders.OrderID = Items.OrderID"},
    // Neither Jet nor Simba: only outer links are joined, each as its own item.
    {"family 2, equal link to WHERE", kJoinSyntaxFamily, Driver::kPlain, true, 3, false, "", 2,
     "Customer Customer LEFT OUTER JOIN Orders Orders ON Customer.CustID = Orders.CustID, "
     "Items Items",
     "Orders.OrderID = Items.OrderID"},
    // One join tree: Orders is written once, the right link keeps every Items record.
    {"family 2, two outer links", kJoinSyntaxFamily, Driver::kPlain, true, kRightOuterJoin, false,
     "", 2,
     "Customer Customer LEFT OUTER JOIN Orders Orders ON Customer.CustID = Orders.CustID "
     "RIGHT OUTER JOIN Items Items ON Orders.OrderID = Items.OrderID",
     ""},
    {"family 2, two outer links, display", kJoinSyntaxFamily, Driver::kPlain, true,
     kLeftOuterJoin, true, "", 2,
     "Customer Customer LEFT OUTER JOIN Orders Orders ON\r\n        Customer.CustID = "
     "Orders.CustID\r\n    LEFT OUTER JOIN Items Items ON\r\n        Orders.OrderID = "
     "Items.OrderID",
     ""},
    {"jet", kJoinSyntaxFamily, Driver::kJet, true, 3, false, "", 2,
     "(Customer Customer LEFT OUTER JOIN Orders Orders ON Customer.CustID = Orders.CustID)  "
     "INNER JOIN Items Items ON Orders.OrderID = Items.OrderID",
     ""},
    {"jet display", kJoinSyntaxFamily, Driver::kJet, true, 3, true, "", 2,
     "(Customer Customer LEFT OUTER JOIN Orders Orders ON\r\n        Customer.CustID = "
     "Orders.CustID)\r\n     INNER JOIN Items Items ON\r\n        Orders.OrderID = "
     "Items.OrderID",
     ""},
    {"simba", kJoinSyntaxFamily, Driver::kSimba, true, 3, false, "", 2,
     "Customer Customer LEFT OUTER JOIN Orders Orders ON Customer.CustID = Orders.CustID, "
     "Items Items",
     "Orders.OrderID = Items.OrderID"},
    {"simba, two outer links", kJoinSyntaxFamily, Driver::kSimba, true, kRightOuterJoin, false, "", 2,
     "(Customer Customer LEFT OUTER JOIN Orders Orders ON Customer.CustID = Orders.CustID)  "
     "RIGHT OUTER JOIN Items Items ON Orders.OrderID = Items.OrderID",
     ""},
    {"simba display", kJoinSyntaxFamily, Driver::kSimba, true, 3, true, "", 2,
     "Customer Customer LEFT OUTER JOIN Orders Orders ON\r\n        Customer.CustID = "
     "Orders.CustID,\r\n    Items Items",
     "Orders.OrderID = Items.OrderID"},
    {"family 2 quoted", kJoinSyntaxFamily, Driver::kPlain, false, 3, false, "\"", 2,
     "\"Customer\" Customer LEFT OUTER JOIN \"Orders\" Orders ON Customer.\"CustID\" = "
     "Orders.\"CustID\"",
     ""},
    {"different names", kStarEqualsFamily, Driver::kPlain, false, 3, false, "", 1,
     "Customer Customer1, Orders Orders1", "Customer1.CustID *= Orders1.CustID"},
    {"different names, jet", kJoinSyntaxFamily, Driver::kJet, false, 3, false, "", 1,
     "Customer Customer1 LEFT OUTER JOIN Orders Orders1 ON Customer1.CustID = Orders1.CustID", ""},
    {"no correlation names", kStarEqualsFamily, Driver::kPlain, false, 3, false, "\"", 0,
     "\"Customer\" , \"Orders\" ", "\"Customer\".\"CustID\" *= \"Orders\".\"CustID\""},
    {"no correlation names, family 2", kJoinSyntaxFamily, Driver::kPlain, false, 3, false, "\"", 0,
     "\"Customer\"  LEFT OUTER JOIN \"Orders\"  ON \"Customer\".\"CustID\" = "
     "\"Orders\".\"CustID\"",
     ""},
    {"no correlation names, family 4", kOuterKeywordFamily, Driver::kPlain, false, 3, false, "", 0,
     "Customer ,  OUTER Orders ", "Customer.CustID = Orders.CustID"},
};

TEST_F(FromClauseTest, WritesEachDialectsFromTextAndLinkConditions) {
  for (const DialectCase& c : kDialectCases) {
    SCOPED_TRACE(c.label);
    // The tables are built anew for each row because writing a clause can change the aliases in
    // the records, which would otherwise carry over into the next row.
    QueryTables tables(c.quote, c.correlationNames);
    tables.SetJet(c.driver == Driver::kJet);
    tables.SetSimba(c.driver == Driver::kSimba);
    AddExampleTables(tables, c.withItems, c.itemsJoin);
    QueryInput query = tables.Query(c.family, c.display);
    auto from = RunBuilder(BuildFromClause, query);
    EXPECT_EQ(from.result, 0);
    EXPECT_EQ(from.text, c.from);
    // Runs on the same query as the FROM text, because the two must share out the links between
    // them: a condition missing from both would drop a join, and one present in both would apply
    // it twice.
    auto where = RunBuilder(BuildJoinConditions, query);
    EXPECT_EQ(where.result, 0);
    EXPECT_EQ(where.text, c.where);
  }
}

// Family 2 without a nested chain: outer links that share tables make one join tree, each
// table once, each ON naming only tables joined before it.
TEST_F(FromClauseTest, OuterLinksSharingTablesMakeOneJoinTree) {
  // The numbers from and to index the tables A to E as 0 to 4. The join types used below are 3 for
  // equal, 4 for left outer, 5 for right outer and 9 for greater or equal.
  struct LinkSpec {
    size_t from;
    size_t to;
    int16_t joinType;
  };
  // Both texts are checked for each case, so a link that cannot be part of a tree has to turn up
  // in where instead of vanishing.
  struct TreeCase {
    const char* label;
    std::vector<LinkSpec> links;  // over tables A, B, C, D, E (each with the field k)
    const char* from;
    const char* where;
  };
  // The tree starts at the from table of its first outer link and takes up later links that touch
  // it before another tree begins. The keyword depends on which side is already joined: in {3, 1,
  // 4} table D is kept but B is in the tree, so D comes in on the right and the left link is
  // written RIGHT OUTER JOIN. The operands keep the link's own order, D.k = B.k. In "two trees"
  // the third link B to E therefore lands before the tree of C and D.
  const TreeCase cases[] = {
      {"chain",
       {{0, 1, 4}, {1, 2, 4}},
       "A A LEFT OUTER JOIN B B ON A.k = B.k LEFT OUTER JOIN C C ON B.k = C.k, D D, E E",
       ""},
      {"chain given deepest link first",
       {{1, 2, 4}, {0, 1, 4}},
       "B B LEFT OUTER JOIN C C ON B.k = C.k RIGHT OUTER JOIN A A ON A.k = B.k, D D, E E",
       ""},
      {"star",
       {{0, 1, 4}, {0, 2, 4}},
       "A A LEFT OUTER JOIN B B ON A.k = B.k LEFT OUTER JOIN C C ON A.k = C.k, D D, E E",
       ""},
      {"chain of three",
       {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}},
       "A A LEFT OUTER JOIN B B ON A.k = B.k LEFT OUTER JOIN C C ON B.k = C.k "
       "LEFT OUTER JOIN D D ON C.k = D.k, E E",
       ""},
      // Every D record, its B optional: D is kept whichever way round it is joined.
      {"right link whose optional side is in the tree",
       {{0, 1, 4}, {1, 3, 5}},
       "A A LEFT OUTER JOIN B B ON A.k = B.k RIGHT OUTER JOIN D D ON B.k = D.k, C C, E E",
       ""},
      {"right link whose kept side is in the tree",
       {{0, 1, 4}, {3, 1, 5}},
       "A A LEFT OUTER JOIN B B ON A.k = B.k LEFT OUTER JOIN D D ON D.k = B.k, C C, E E",
       ""},
      {"left link into the tree",
       {{0, 1, 4}, {3, 1, 4}},
       "A A LEFT OUTER JOIN B B ON A.k = B.k RIGHT OUTER JOIN D D ON D.k = B.k, C C, E E",
       ""},
      {"equal links to WHERE",
       {{0, 1, 4}, {1, 2, 3}, {1, 3, 4}, {3, 4, 9}},
       "A A LEFT OUTER JOIN B B ON A.k = B.k LEFT OUTER JOIN D D ON B.k = D.k, C C, E E",
       "B.k = C.k AND D.k >= E.k"},
      {"two trees",
       {{0, 1, 4}, {2, 3, 5}, {1, 4, 4}},
       "A A LEFT OUTER JOIN B B ON A.k = B.k LEFT OUTER JOIN E E ON B.k = E.k, "
       "C C RIGHT OUTER JOIN D D ON C.k = D.k",
       ""},
      // A second link between joined tables, or one closing a cycle, adds to the ON of the
      // later of its tables.
      {"second link between the same tables",
       {{0, 1, 4}, {1, 0, 4}},
       "A A LEFT OUTER JOIN B B ON A.k = B.k AND B.k = A.k, C C, D D, E E",
       ""},
      {"cycle",
       {{0, 1, 4}, {1, 2, 4}, {2, 0, 4}},
       "A A LEFT OUTER JOIN B B ON A.k = B.k LEFT OUTER JOIN C C ON B.k = C.k AND C.k = A.k, "
       "D D, E E",
       ""},
      {"no root",
       {{1, 0, 4}, {0, 1, 4}},
       "B B LEFT OUTER JOIN A A ON B.k = A.k AND A.k = B.k, C C, D D, E E",
       ""},
      {"link of a table to itself",
       {{0, 0, 4}, {0, 1, 4}},
       "A A LEFT OUTER JOIN B B ON A.k = B.k, C C, D D, E E",
       "A.k = A.k"},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.label);
    QueryTables tables;
    // Five tables are present in each case although few links use them all; those that no outer
    // link joins must follow as plain list items, such as D D, E E after a tree of A, B and C.
    for (const char* name : {"A", "B", "C", "D", "E"}) {
      tables.AddTable(name, name, {FieldSpec{"k"}});
    }
    for (const LinkSpec& link : c.links) {
      tables.AddLink(link.from, link.to, link.joinType, {{"k", "k"}});
    }
    // Neither SetJet nor SetSimba has been called, so this is the family 2 path that builds join
    // trees without parentheses.
    QueryInput query = tables.Query(kJoinSyntaxFamily);
    auto from = RunBuilder(BuildFromClause, query);
    EXPECT_EQ(from.result, 0);
    EXPECT_EQ(from.text, c.from);
    auto where = RunBuilder(BuildJoinConditions, query);
    EXPECT_EQ(where.result, 0);
    EXPECT_EQ(where.text, c.where);
  }
}

// Customer must open the chain although its link is added last, because the Items link can only be
// nested around a join that already contains Orders. Region has no link and does not appear in the
// text, unlike in plain family 2, where such a table becomes a list item.
TEST_F(FromClauseTest, JetOrdersTheChainAndLeavesOutTablesNoLinkNames) {
  QueryTables tables;
  tables.SetJet(true);
  tables.AddTable("Customer", "Customer", {FieldSpec{"CustID"}});
  tables.AddTable("Orders", "Orders", {FieldSpec{"OrderID"}, FieldSpec{"CustID"}});
  tables.AddTable("Items", "Items", {FieldSpec{"OrderID"}});
  tables.AddTable("Region", "Region", {FieldSpec{"Code"}});
  // The host's order puts the deeper link first; null entries are skipped.
  tables.AddLink(1, 2, 3, {{"OrderID", "OrderID"}});
  tables.AddNullLink();
  tables.AddLink(0, 1, kLeftOuterJoin, {{"CustID", "CustID"}});
  auto from = RunBuilder(BuildFromClause, tables.Query(kJoinSyntaxFamily));
  EXPECT_EQ(from.result, 0);
  EXPECT_EQ(from.text,
            "(Customer Customer LEFT OUTER JOIN Orders Orders ON Customer.CustID = "
            "Orders.CustID)  INNER JOIN Items Items ON Orders.OrderID = Items.OrderID");
  // One link only: no parenthesis.
  QueryTables single;
  // With a single link there is no inner join to enclose, so the parenthesis must go. Region is
  // added again to show that an unlinked table stays out of the short form as well.
  single.SetJet(true);
  AddExampleTables(single, false);
  single.AddTable("Region", "Region", {FieldSpec{"Code"}});
  from = RunBuilder(BuildFromClause, single.Query(kJoinSyntaxFamily));
  EXPECT_EQ(from.text,
            "Customer Customer LEFT OUTER JOIN Orders Orders ON Customer.CustID = Orders.CustID");
}

// A table gets one OUTER for each link that makes it optional, not one in total. B is the optional
// side of two left links and has two marks; D has one from the right link and one from the full
// link; C has one from the full link; A is the kept side of both its links and has none.
TEST_F(FromClauseTest, Family4MarksEveryOptionalSide) {
  QueryTables tables;
  tables.AddTable("A", "A", {FieldSpec{"k"}});
  tables.AddTable("B", "B", {FieldSpec{"k"}});
  tables.AddTable("C", "C", {FieldSpec{"k"}});
  tables.AddTable("D", "D", {FieldSpec{"k"}});
  tables.AddLink(0, 1, kLeftOuterJoin, {{"k", "k"}});   // B optional
  tables.AddLink(2, 1, kLeftOuterJoin, {{"k", "k"}});   // B optional again
  tables.AddLink(3, 0, kRightOuterJoin, {{"k", "k"}});  // D optional
  tables.AddNullLink();
  tables.AddLink(2, 3, kFullOuterJoin, {{"k", "k"}});  // C and D optional
  auto from = RunBuilder(BuildFromClause, tables.Query(kOuterKeywordFamily));
  EXPECT_EQ(from.result, 0);
  EXPECT_EQ(from.text, "A A,  OUTER  OUTER B B,  OUTER C C,  OUTER  OUTER D D");
}

// A table is marked only when both its name and its alias match the linked table. The link names
// table 1 alone, yet ORDERS OR_DERS is marked as well, while Archive differs in alias and Returns
// in table name, so those two stay unmarked.
TEST_F(FromClauseTest, Family4MatchesTablesByNameAndAliasIgnoringCase) {
  QueryTables tables;
  tables.AddTable("Customer", "Customer", {FieldSpec{"CustID"}});
  // The blank matters: "Or ders" equals "OR_DERS" only after it has been turned into an
  // underscore, so the aliases have to be compared in their sanitised form.
  tables.AddTable("Orders", "Or ders", {FieldSpec{"CustID"}});
  tables.AddTable("ORDERS", "OR_DERS", {FieldSpec{"CustID"}});   // same table, same alias
  tables.AddTable("Orders", "Archive", {FieldSpec{"CustID"}});   // same table, other alias
  tables.AddTable("Returns", "Or_ders", {FieldSpec{"CustID"}});  // other table, same alias
  tables.AddLink(0, 1, kLeftOuterJoin, {{"CustID", "CustID"}});
  auto from = RunBuilder(BuildFromClause, tables.Query(kOuterKeywordFamily));
  EXPECT_EQ(from.result, 0);
  EXPECT_EQ(from.text,
            "Customer Customer,  OUTER Orders Or_ders,  OUTER ORDERS OR_DERS, Orders Archive, "
            "Returns Or_ders");
}

// The host's alias has to survive the measuring pass and be replaced by the writing pass. A blank
// becomes an underscore and the leading $ becomes A; the table name Order Details keeps its blank,
// since only aliases are sanitised.
TEST_F(FromClauseTest, WritingPassSanitisesAliasesInTheHostsRecords) {
  QueryTables tables;
  tables.AddTable("Order Details", "Order Details", {FieldSpec{"OrderID"}});
  tables.AddTable("Orders", "$Orders", {FieldSpec{"OrderID"}});
  tables.AddLink(0, 1, 3, {{"OrderID", "OrderID"}});
  QueryInput query = tables.Query(kStarEqualsFamily);
  // A ClauseText used without a buffer only measures. Both builders go through it here before the
  // alias is read back, so neither may touch the host's record at this stage.
  ClauseText measuring;
  ASSERT_EQ(BuildFromClause(query, measuring), 0);
  ASSERT_EQ(BuildJoinConditions(query, measuring), 0);
  EXPECT_EQ(tables.alias(0), "Order Details");

  auto from = RunBuilder(BuildFromClause, query);
  EXPECT_EQ(from.text, "Order Details Order_Details, Orders AOrders");
  // WHERE qualifies its columns by the aliases that FROM declared, so both clauses must arrive at
  // the same sanitised spelling or the statement would refer to unknown tables.
  auto where = RunBuilder(BuildJoinConditions, query);
  EXPECT_EQ(where.text, "Order_Details.OrderID = AOrders.OrderID");
  EXPECT_EQ(tables.alias(0), "Order_Details");
  EXPECT_EQ(tables.alias(1), "AOrders");
}

// How a name is split comes from the table's own data file, so two tables of one query can follow
// different rules. Orders has its qualifier in front, separated by a dot; Emp has it behind the
// name after @. The parts are quoted singly, and a quote character inside a part is doubled, so
// Or`ders is written `Or``ders`.
TEST_F(FromClauseTest, TableReferencesUseTheDataFilesOwnNamingFacts) {
  QueryTables tables("`");
  tables.AddTable("sales.dbo.Or`ders", "Orders", {FieldSpec{"Id"}});
  DataFile& orders = tables.dataFile(0);
  orders.ownerNamesSupported = 1;
  orders.qualifierNamesSupported = 1;
  std::strcpy(orders.qualifierSeparator, ".");
  tables.AddTable("scott.emp@link", "Emp", {FieldSpec{"Id"}});
  DataFile& emp = tables.dataFile(1);
  emp.ownerNamesSupported = 1;
  emp.qualifierNamesSupported = 1;
  emp.dbmsIsOracle = 1;
  std::strcpy(emp.qualifierSeparator, "@");
  auto from = RunBuilder(BuildFromClause, tables.Query(kStarEqualsFamily));
  EXPECT_EQ(from.text, "`sales`.`dbo`.`Or``ders` Orders, `scott`.`emp`@`link` Emp");
}

// Every comparison operator and the " (+)" marks, pair by pair.
TEST_F(FromClauseTest, LinkConditionsFollowTheJoinTypeAndFamily) {
  struct OperatorCase {
    DriverFamilyCode family;
    int16_t joinType;
    const char* expected;
  };
  // Family 0 puts the outer join into the operator, with the star on the kept side. The Oracle
  // family marks the optional side with (+) instead, so type 4 marks B.b and type 5 marks A.a.
  // Family 2 writes a plain = for outer types because its FROM text already says which side is
  // kept.
  const OperatorCase cases[] = {
      {kStarEqualsFamily, 3, "A.a = B.b"},     {kStarEqualsFamily, 4, "A.a *= B.b"},    {kStarEqualsFamily, 5, "A.a =* B.b"},
      {kStarEqualsFamily, 6, "A.a *=* B.b"},   {kStarEqualsFamily, 7, "A.a > B.b"},     {kStarEqualsFamily, 8, "A.a < B.b"},
      {kStarEqualsFamily, 9, "A.a >= B.b"},    {kStarEqualsFamily, 10, "A.a <= B.b"},   {kStarEqualsFamily, 11, "A.a <> B.b"},
      {kJoinSyntaxFamily, 4, "A.a = B.b"},     {kJoinSyntaxFamily, 5, "A.a = B.b"},     {kJoinSyntaxFamily, 6, "A.a = B.b"},
      {kJoinSyntaxFamily, 7, "A.a > B.b"},     {kOuterKeywordFamily, 11, "A.a <> B.b"},   {kOracleFamily, 3, "A.a = B.b"},
      {kOracleFamily, 4, "A.a = B.b (+)"}, {kOracleFamily, 5, "A.a (+) = B.b"}, {kOracleFamily, 6, "A.a (+) = B.b (+)"},
      {kOracleFamily, 9, "A.a >= B.b"},
  };
  for (const OperatorCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "family " << c.family << " type " << c.joinType);
    QueryTables tables;
    // Field a is deliberately the second field of A while b is the first of B, so a mix-up of the
    // two sides' field numbers would give A.x or fail instead of the expected text.
    tables.AddTable("A", "A", {FieldSpec{"x"}, FieldSpec{"a"}});
    tables.AddTable("B", "B", {FieldSpec{"b"}});
    const TableLink& link = tables.AddLink(0, 1, c.joinType, {{"a", "b"}});
    QueryInput query = tables.Query(c.family);
    // BuildLinkConditions takes the link and a further text besides the query, so it is wrapped in
    // a lambda that leaves only the ClauseText open for the two passes.
    auto built =
        RunTwoPasses([&](ClauseText& text) { return BuildLinkConditions(query, link, "", text); });
    EXPECT_EQ(built.result, 0);
    EXPECT_EQ(built.text, c.expected);
  }
}

TEST_F(FromClauseTest, FieldPairsAreJoinedByAnd) {
  for (bool display : {false, true}) {
    QueryTables tables("`");
    tables.AddTable("A", "A", {FieldSpec{"a"}, FieldSpec{"b"}, FieldSpec{"c"}});
    // B lists its fields in the reverse order of A, so pair a has field number 0 on one side and 2
    // on the other. The conditions must follow the order of the pairs and look up each side
    // separately.
    tables.AddTable("B", "B", {FieldSpec{"c"}, FieldSpec{"b"}, FieldSpec{"a"}});
    tables.AddLink(0, 1, 3, {{"a", "a"}, {"b", "b"}, {"c", "c"}});
    auto where = RunBuilder(BuildJoinConditions, tables.Query(kStarEqualsFamily, display));
    const char* separator = display ? " AND\r\n    " : " AND ";
    EXPECT_EQ(where.text, std::string("A.`a` = B.`a`") + separator + "A.`b` = B.`b`" + separator +
                              "A.`c` = B.`c`");
  }
}

TEST_F(FromClauseTest, UntranslatableLinksAnswer7WithoutLeaks) {
  // The values replace those of a link that was valid when added, so each case breaks a single
  // thing and keeps the rest usable.
  struct BadLink {
    const char* label;
    uint16_t pairCount;
    uint16_t fromField;
    int16_t joinType;
  };
  // Customer has the single field 0, so field number 2 lies beyond its end. Valid join types run
  // from 3 to 11 in these tests; 12 and -1 lie on either side of that range. Eleven pairs is the
  // first count above the limit of ten.
  const BadLink cases[] = {
      {"no field pairs", 0, 0, 4},
      {"more than ten pairs", 11, 0, 4},
      {"field number past the fields", 1, 2, 4},
      {"unknown join type", 1, 0, 12},
      {"negative join type", 1, 0, -1},
  };
  for (const BadLink& c : cases) {
    for (DriverFamilyCode family : {kStarEqualsFamily, kJoinSyntaxFamily}) {
      SCOPED_TRACE(::testing::Message() << c.label << ", family " << family);
      QueryTables tables;
      // The valid left link from this helper comes first, so the builders have already handled one
      // link when they reach the bad one.
      AddExampleTables(tables, false);
      TableLink& link = tables.AddLink(0, 1, c.joinType, {{"CustID", "CustID"}});
      link.fieldPairCount = c.pairCount;
      link.fromFields[0] = c.fromField;
      QueryInput query = tables.Query(family);
      // Only the measuring pass is run: a bad link must be reported there, before a buffer is
      // sized from its length.
      ClauseText measuring;
      PhysResult from = BuildFromClause(query, measuring);
      PhysResult where = BuildJoinConditions(query, measuring);
      // Family 2 writes only the outer links in FROM, all others in WHERE.
      bool inFrom = family == kJoinSyntaxFamily && IsOuterJoinType(c.joinType);
      // Exactly one of the builders must refuse, namely the one that writes the link. For family 2
      // a left link without pairs gives 7 from FROM and 0 from WHERE, while type 12 is not an
      // outer type and gives 0 and 7. Family 0 writes no conditions in FROM, so there it is WHERE
      // in all five cases.
      EXPECT_EQ(from, inFrom ? 7 : 0);
      EXPECT_EQ(where, inFrom ? 0 : 7);
    }
  }
}

TEST_F(FromClauseTest, LinksToTablesOutsideTheQueryAnswer7) {
  // This record is never added to the query's tables, so a search of the table list cannot find
  // it. It is declared outside the loops so that it outlives each link pointing to it.
  DataFileInfo foreign{};
  for (DriverFamilyCode family : {kStarEqualsFamily, kJoinSyntaxFamily, kOuterKeywordFamily}) {
    for (Driver driver : {Driver::kPlain, Driver::kJet, Driver::kSimba}) {
      SCOPED_TRACE(::testing::Message()
                   << "family " << family << " driver " << static_cast<int>(driver));
      QueryTables tables;
      tables.SetJet(driver == Driver::kJet);
      tables.SetSimba(driver == Driver::kSimba);
      AddExampleTables(tables, false);
      tables.AddForeignLink(&foreign, 1, kRightOuterJoin);
      QueryInput query = tables.Query(family);
      ClauseText from;
      ClauseText where;
      // Family 0 names link tables only in WHERE; family 2 writes outer links only in FROM.
      EXPECT_EQ(BuildFromClause(query, from), family == kStarEqualsFamily ? 0 : 7);
      // Family 4 is the one that answers 7 twice: it needs the link's tables in FROM to place the
      // OUTER marks and again in WHERE to qualify the columns. The driver flag must not change any
      // of these answers.
      EXPECT_EQ(BuildJoinConditions(query, where), family == kJoinSyntaxFamily ? 0 : 7);
    }
  }
}

// Without correlation names a column's table is looked up by alias before its name can be written.
// Customer has no alias here, so the lookup cannot succeed, although the table itself is in the
// query.
TEST_F(FromClauseTest, WithoutCorrelationNamesAnUnknownAliasAnswers7) {
  QueryTables tables("\"", 0);
  tables.AddTable("Customer", std::nullopt, {FieldSpec{"CustID"}});
  tables.AddTable("Orders", "Orders", {FieldSpec{"CustID"}});
  tables.AddLink(0, 1, 3, {{"CustID", "CustID"}});
  ClauseText where;
  EXPECT_EQ(BuildJoinConditions(tables.Query(kStarEqualsFamily), where), 7);
}

// Found by alias, the qualifying table of a column can change between the passes when two
// aliases become equal once sanitised; the measured length must still be enough.
TEST_F(FromClauseTest, AliasesEqualOnlyOnceSanitisedStayWithinTheMeasuredLength) {
  // While measuring, "a b" and "a_b" differ and the left column belongs to T. Once "a b" has been
  // sanitised, the search finds the first table for both sides, and its 24-character name takes
  // the place of a single letter. A length measured for T alone would be 23 characters short.
  QueryTables tables("\"", 0);
  tables.AddTable("AVeryLongTableNameIndeed", "a_b", {FieldSpec{"x"}});
  tables.AddTable("T", "a b", {FieldSpec{"x"}});
  tables.AddLink(1, 0, 3, {{"x", "x"}});
  auto where = RunBuilder(BuildJoinConditions, tables.Query(kStarEqualsFamily));
  EXPECT_EQ(where.result, 0);
  EXPECT_EQ(where.text, "\"AVeryLongTableNameIndeed\".\"x\" = \"AVeryLongTableNameIndeed\".\"x\"");
}

TEST_F(FromClauseTest, OutOfMemoryAnswers2AndLeavesNothing) {
  struct MemoryCase {
    const char* label;
    DriverFamilyCode family;
    Driver driver;
    int16_t correlationNames;
  };
  // The rows are chosen for the different routes through the builders: nested chains, a join tree,
  // the OUTER marks, and the lookup of tables by alias when correlation names are off.
  const MemoryCase cases[] = {
      {"jet", kJoinSyntaxFamily, Driver::kJet, 2},
      {"simba", kJoinSyntaxFamily, Driver::kSimba, 2},
      {"family 2", kJoinSyntaxFamily, Driver::kPlain, 0},
      {"family 4", kOuterKeywordFamily, Driver::kPlain, 2},
      {"family 0 without correlation names", kStarEqualsFamily, Driver::kPlain, 0},
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.label);
    QueryTables tables("\"", c.correlationNames);
    tables.SetJet(c.driver == Driver::kJet);
    tables.SetSimba(c.driver == Driver::kSimba);
    // The right outer Items link makes Simba build the nested chain; with the default equal link
    // it would list Items separately and the chain's allocations would not be reached.
    AddExampleTables(tables, true, kRightOuterJoin);
    // Same table name, other record: family 4 compares the aliases in copies.
    tables.AddTable("orders", "ORDERS", {FieldSpec{"OrderID"}});
    QueryInput query = tables.Query(c.family);
    testing::ExpectAllocationFailuresHandled(tables, [&] {
      PhysResult result = RunBuilder(BuildFromClause, query).result;
      // The first nonzero answer is passed on. If the result of the second builder were returned
      // regardless, its success could hide a failed allocation in FROM.
      return result != 0 ? result : RunBuilder(BuildJoinConditions, query).result;
    });
  }
}

}  // namespace
}  // namespace tamarind
