// The selection conditions of the WHERE clause: comparisons by range and inclusivity, the
// one-value form and LIKE patterns, column qualifiers, date and timestamp parameters, and
// the failures.
#include "query/where_clause.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "odbc/result_codes.h"
#include "query/literals.h"
#include "query/parameter_list.h"
#include "query/select_from_support.h"
#include "support/memory.h"
#include "support/plugin_scope.h"

namespace tamarind {
namespace {

using testing::FieldSpec;
using testing::QueryTables;
using testing::TwoPassText;

FieldSpec Column(const char* name, int16_t sqlType = SQL_VARCHAR) {
  FieldSpec field{name};
  field.sqlType = sqlType;
  return field;
}

void* Value(const void* value) { return const_cast<void*>(value); }

SelectionRange Between(const void* low, const void* high, bool lowInclusive = true,
                       bool highInclusive = true) {
  return SelectionRange{Value(low), static_cast<int16_t>(lowInclusive), Value(high),
                        static_cast<int16_t>(highInclusive)};
}
SelectionRange From(const void* low, bool inclusive) {
  return SelectionRange{Value(low), static_cast<int16_t>(inclusive), nullptr, 1};
}
SelectionRange UpTo(const void* high, bool inclusive) {
  return SelectionRange{nullptr, 1, Value(high), static_cast<int16_t>(inclusive)};
}
SelectionRange NoBound() { return SelectionRange{nullptr, 1, nullptr, 1}; }

// Host values the items point at.
const int32_t k1 = 1;
const int32_t k9 = 9;
const int32_t k20 = 20;
const int32_t k30 = 30;
const int32_t k100 = 100;
const double kNumber1234_5 = 123450;
const double kNumber1234 = 123400;
const int16_t kTrue = 1;
const int16_t kFalse = 0;
const int32_t kDay2000_01_01 = 2451544;
const int32_t kDay2000_01_02 = 2451545;
const int32_t kDay1970_01_01 = 2440587;
const char kStamp[] = "2001/05/03 14:07:09.25";
const char kLaterStamp[] = "2001/05/03 14:07:09.26";

class SelectionConditionsTest : public ::testing::Test {
 protected:
  SelectionConditionsTest() { MakeTables(); }
  ~SelectionConditionsTest() override { ReleaseParameterList(&parameters_); }

  // Orders and Customer, whose table names differ from their aliases.
  void MakeTables(const char* quote = "", int16_t correlationNames = 2,
                  int16_t maxTableNameLength = 0) {
    tables_ = std::make_unique<QueryTables>(quote, correlationNames, maxTableNameLength);
    tables_->AddTable("ORDERS", std::string("Orders"),
                      {Column("Amount", SQL_INTEGER), Column("OrderDate", SQL_DATE),
                       Column("Shipped", SQL_TIMESTAMP)});
    tables_->AddTable("CUSTOMERS", std::string("Customer"), {Column("Region"), Column("Name")});
  }

  // Adds an item; the alias and field name are writable copies, as in the host's records.
  SelectionItem& Item(const char* alias, const char* field, int16_t valueType, int16_t matchRanges,
                      std::vector<SelectionRange> ranges) {
    ranges_.push_back(std::move(ranges));
    SelectionItem item{};
    item.tableAlias = Text(alias);
    item.fieldName = Text(field);
    item.valueType = valueType;
    item.matchRanges = matchRanges;
    item.rangeCount = static_cast<uint16_t>(ranges_.back().size());
    item.ranges = ranges_.back().empty() ? nullptr : ranges_.back().data();
    items_.push_back(item);
    pointers_.push_back(&items_.back());
    return items_.back();
  }
  void NullItem() { pointers_.push_back(nullptr); }
  void ClearItems() { pointers_.clear(); }

  QueryInput Query(bool display = false) {
    QueryInput query = tables_->Query(kJoinSyntaxFamily, display);
    query.selections = pointers_.data();
    query.selectionCount = static_cast<uint16_t>(pointers_.size());
    return query;
  }

  // Both passes; the measuring pass gets a list of its own, which must stay empty, and must
  // measure the written text exactly.
  TwoPassText Build(bool display = false, ParameterList* parameters = nullptr,
                    bool collect = true) {
    if (collect && parameters == nullptr) parameters = &parameters_;
    QueryInput query = Query(display);
    ParameterList measured;
    TwoPassText out = testing::RunTwoPasses([&](ClauseText& text) {
      return BuildSelectionConditions(query, text, text.Measuring() ? &measured : parameters);
    });
    EXPECT_EQ(measured.count, 0) << "the measuring pass made parameters";
    ReleaseParameterList(&measured);
    if (out.result == 0) {
      EXPECT_EQ(out.text.size(), out.measured) << out.text;
    }
    return out;
  }

  std::string Conditions(bool display = false) {
    TwoPassText out = Build(display);
    EXPECT_EQ(out.result, 0);
    return out.text;
  }

  template <typename T>
  T ParameterValue(uint16_t index) {
    T value;
    std::memcpy(&value, parameters_.entries[index].value, sizeof value);
    return value;
  }

  testing::BuiltInPluginScope plugin_;
  std::unique_ptr<QueryTables> tables_;
  ParameterList parameters_;

 private:
  char* Text(const char* text) {
    if (text == nullptr) return nullptr;
    texts_.emplace_back(text, text + std::strlen(text) + 1);
    return texts_.back().data();
  }

  std::deque<std::vector<char>> texts_;
  std::deque<std::vector<SelectionRange>> ranges_;
  std::deque<SelectionItem> items_;
  std::vector<SelectionItem*> pointers_;
};

// The three items of the reference example: an amount from 100 on, a region equal to West,
// and a name in none of [A, C) and [X, Z].
TEST_F(SelectionConditionsTest, ReferenceExampleInBothLayouts) {
  Item("Orders", "Amount", kHostInteger32, 1, {From(&k100, true)});
  Item("Customer", "Region", kHostString, 1, {Between("West", "West")});
  Item("Customer", "Name", kHostString, 0, {Between("A", "C", true, false), Between("X", "Z")});
  EXPECT_EQ(Conditions(),
            "Orders.Amount >= 100 AND Customer.Region = 'West' AND ((Customer.Name < 'A' OR "
            "Customer.Name >= 'C') AND (Customer.Name < 'X' OR Customer.Name > 'Z'))");
  EXPECT_EQ(Conditions(true),
            "Orders.Amount >= 100 AND\r\n    Customer.Region = 'West' AND\r\n    "
            "((Customer.Name < 'A' OR\r\n    Customer.Name >= 'C') AND\r\n    "
            "(Customer.Name < 'X' OR\r\n    Customer.Name > 'Z'))");
  EXPECT_EQ(parameters_.count, 0);
}

struct ConditionCase {
  const char* what;
  const char* field;
  int16_t valueType;
  int16_t matchRanges;
  std::vector<SelectionRange> ranges;
  const char* expected;
};

const ConditionCase kConditionCases[] = {
    // One value as both bounds: one comparison, whatever the inclusivity.
    {"equal texts", "Region", kHostString, 1, {Between("West", "West")}, "X.Region = 'West'"},
    {"equal texts, in none",
     "Region",
     kHostString,
     0,
     {Between("West", "West")},
     "X.Region <> 'West'"},
    {"equal integers",
     "Amount",
     kHostInteger32,
     1,
     {Between(&k9, &k9, false, false)},
     "X.Amount = 9"},
    {"texts equal but for case",
     "Region",
     kHostString,
     1,
     {Between("west", "West")},
     "X.Region >= 'west' AND X.Region <= 'West'"},
    {"embedded quote",
     "Name",
     kHostString,
     1,
     {Between("O'Brien", "O'Brien")},
     "X.Name = 'O''Brien'"},
    {"booleans", "Active", kHostBoolean, 1, {Between(&kTrue, &kTrue)}, "X.Active = TRUE"},
    {"booleans, in none",
     "Active",
     kHostBoolean,
     0,
     {Between(&kFalse, &kFalse)},
     "X.Active <> FALSE"},
    {"numbers",
     "Total",
     kHostNumber,
     1,
     {Between(&kNumber1234_5, &kNumber1234)},
     "X.Total >= 1234.5 AND X.Total <= 1234."},
    // One bound alone, by inclusivity and matchRanges.
    {"lower inclusive", "Amount", kHostInteger32, 1, {From(&k100, true)}, "X.Amount >= 100"},
    {"lower exclusive", "Amount", kHostInteger32, 1, {From(&k100, false)}, "X.Amount > 100"},
    {"lower inclusive, in none",
     "Amount",
     kHostInteger32,
     0,
     {From(&k100, true)},
     "X.Amount < 100"},
    {"lower exclusive, in none",
     "Amount",
     kHostInteger32,
     0,
     {From(&k100, false)},
     "X.Amount <= 100"},
    {"upper inclusive", "Amount", kHostInteger32, 1, {UpTo(&k100, true)}, "X.Amount <= 100"},
    {"upper exclusive", "Amount", kHostInteger32, 1, {UpTo(&k100, false)}, "X.Amount < 100"},
    {"upper inclusive, in none",
     "Amount",
     kHostInteger32,
     0,
     {UpTo(&k100, true)},
     "X.Amount > 100"},
    {"upper exclusive, in none",
     "Amount",
     kHostInteger32,
     0,
     {UpTo(&k100, false)},
     "X.Amount >= 100"},
    // Both bounds: parentheses only with several ranges or in the "in none" sense.
    {"range", "Amount", kHostInteger32, 1, {Between(&k1, &k9)}, "X.Amount >= 1 AND X.Amount <= 9"},
    {"exclusive range",
     "Amount",
     kHostInteger32,
     1,
     {Between(&k1, &k9, false, false)},
     "X.Amount > 1 AND X.Amount < 9"},
    {"range, in none",
     "Amount",
     kHostInteger32,
     0,
     {Between(&k1, &k9)},
     "(X.Amount < 1 OR X.Amount > 9)"},
    {"exclusive range, in none",
     "Amount",
     kHostInteger32,
     0,
     {Between(&k1, &k9, false, false)},
     "(X.Amount <= 1 OR X.Amount >= 9)"},
    {"two ranges",
     "Amount",
     kHostInteger32,
     1,
     {Between(&k1, &k9), Between(&k20, &k30)},
     "((X.Amount >= 1 AND X.Amount <= 9) OR (X.Amount >= 20 AND X.Amount <= 30))"},
    {"two values",
     "Amount",
     kHostInteger32,
     1,
     {Between(&k1, &k1), Between(&k9, &k9)},
     "(X.Amount = 1 OR X.Amount = 9)"},
    {"two ranges, in none",
     "Amount",
     kHostInteger32,
     0,
     {Between(&k1, &k9), UpTo(&k30, true)},
     "((X.Amount < 1 OR X.Amount > 9) AND X.Amount > 30)"},
    // A range without bounds writes nothing, not even its separator.
    {"empty range between",
     "Amount",
     kHostInteger32,
     1,
     {From(&k1, true), NoBound(), UpTo(&k30, false)},
     "(X.Amount >= 1 OR X.Amount < 30)"},
    {"empty range first",
     "Amount",
     kHostInteger32,
     1,
     {NoBound(), Between(&k1, &k9)},
     "((X.Amount >= 1 AND X.Amount <= 9))"},
    // Marker words ask for LIKE patterns, but only as the one value of a range.
    {"like",
     "Name",
     kHostString,
     1,
     {Between("TAMARIND_LIKEAB*C?", "TAMARIND_LIKEAB*C?")},
     "X.Name LIKE 'AB%C_'"},
    {"like, in none",
     "Name",
     kHostString,
     0,
     {Between("TAMARIND_LIKEAB*C?", "TAMARIND_LIKEAB*C?")},
     "X.Name NOT LIKE 'AB%C_'"},
    {"start with",
     "Name",
     kHostString,
     1,
     {Between("TAMARIND_STARTWITHSmith", "TAMARIND_STARTWITHSmith")},
     "X.Name LIKE 'Smith%'"},
    {"escaped wildcard",
     "Name",
     kHostString,
     1,
     {Between("TAMARIND_LIKEA\\*B*", "TAMARIND_LIKEA\\*B*")},
     "X.Name LIKE 'A*B%'"},
    {"like with a quote",
     "Name",
     kHostString,
     1,
     {Between("TAMARIND_LIKEO'B*", "TAMARIND_LIKEO'B*")},
     "X.Name LIKE 'O''B%'"},
    {"marker in a range",
     "Name",
     kHostString,
     1,
     {From("TAMARIND_STARTWITHSm", true)},
     "X.Name >= 'TAMARIND_STARTWITHSm'"},
};

TEST_F(SelectionConditionsTest, ComparisonsByRangesAndInclusivity) {
  for (const ConditionCase& c : kConditionCases) {
    ClearItems();
    Item("X", c.field, c.valueType, c.matchRanges, c.ranges);
    TwoPassText out = Build();
    EXPECT_EQ(out.result, 0) << c.what;
    EXPECT_EQ(out.text, c.expected) << c.what;
  }
  EXPECT_EQ(parameters_.count, 0);
}

TEST_F(SelectionConditionsTest, ItemsWithoutBoundsContributeNothing) {
  NullItem();
  Item("Orders", "Amount", kHostInteger32, 1, {NoBound(), NoBound()});
  Item("Orders", "Amount", kHostInteger32, 1, {});
  EXPECT_EQ(Conditions(), "");
  Item("Orders", "Amount", kHostInteger32, 1, {From(&k1, true)});
  Item("Orders", "Amount", kHostInteger32, 0, {NoBound()});
  NullItem();
  Item("Customer", "Region", kHostString, 1, {Between("West", "West")});
  Item("Customer", "Region", kHostString, 1, {NoBound()});
  EXPECT_EQ(Conditions(true), "Orders.Amount >= 1 AND\r\n    Customer.Region = 'West'");
}

// The qualifier follows the driver's correlation-name rules; the column name is always in
// the identifier quote, with a quote inside it doubled.
TEST_F(SelectionConditionsTest, ColumnQualifiers) {
  struct QualifierCase {
    const char* quote;
    int16_t correlationNames;
    int16_t maxTableNameLength;
    const char* expected;
  };
  const QualifierCase cases[] = {
      {"", 2, 0, "Orders.Amount >= 100 AND Customer.Sa\"les = 'West'"},
      {"\"", 2, 0, "Orders.\"Amount\" >= 100 AND Customer.\"Sa\"\"les\" = 'West'"},
      {"", 1, 0, "Orders1.Amount >= 100 AND Customer1.Sa\"les = 'West'"},
      {"", 1, 8, "Orders1.Amount >= 100 AND Custome1.Sa\"les = 'West'"},
      // Without correlation names each column is qualified by its own table's name.
      {"\"", 0, 0, "\"ORDERS\".\"Amount\" >= 100 AND \"CUSTOMERS\".\"Sa\"\"les\" = 'West'"},
      {"", 0, 0, "ORDERS.Amount >= 100 AND CUSTOMERS.Sa\"les = 'West'"},
  };
  for (const QualifierCase& c : cases) {
    MakeTables(c.quote, c.correlationNames, c.maxTableNameLength);
    ClearItems();
    Item("Orders", "Amount", kHostInteger32, 1, {From(&k100, true)});
    Item("Customer", "Sa\"les", kHostString, 1, {Between("West", "West")});
    EXPECT_EQ(Conditions(), c.expected) << "quote " << c.quote << " names " << c.correlationNames;
  }
}

TEST_F(SelectionConditionsTest, UnknownAliasWithoutCorrelationNamesIsRefused) {
  MakeTables("", 0);
  Item("Orders", "Amount", kHostInteger32, 1, {From(&k100, true)});
  Item("Nobody", "Amount", kHostInteger32, 1, {From(&k100, true)});
  EXPECT_EQ(Build().result, kPhysCannotDo);
  ClearItems();
  Item(nullptr, "Amount", kHostInteger32, 1, {From(&k100, true)});
  EXPECT_EQ(Build().result, kPhysCannotDo);

  // With correlation names the first table qualifies every column, so any alias will do.
  MakeTables("", 2);
  ClearItems();
  Item("Nobody", "Amount", kHostInteger32, 1, {From(&k100, true)});
  EXPECT_EQ(Conditions(), "Nobody.Amount >= 100");
}

// With correlation names an item's null alias became the qualifier by a copy of nothing from
// a null source, which is undefined (the sanitizer build stops on it). Both passes must run
// and agree; what a null alias should qualify the column with is not settled here.
TEST_F(SelectionConditionsTest, NullAliasQualifierCopiesFromNoNullSource) {
  // An item without an alias cannot be qualified: refused, not written as ".Amount".
  for (int16_t correlationNames : {2, 1}) {
    MakeTables("", correlationNames);
    ClearItems();
    Item(nullptr, "Amount", kHostInteger32, 1, {From(&k100, true)});
    EXPECT_EQ(Build().result, kPhysCannotDo) << "correlation names " << correlationNames;
  }
}

// Without correlation names a table name too long for the qualifier area is refused: cut,
// it would lose its closing quote and leave the column name outside the quoting.
TEST_F(SelectionConditionsTest, TableNameTooLongForTheQualifierIsRefused) {
  MakeTables("\"", 0);
  std::string longName(260, 'T');
  tables_->AddTable(longName, std::string("LONG"), {Column("Amount", SQL_INTEGER)});
  ClearItems();
  Item("LONG", "Amount", kHostInteger32, 1, {From(&k100, true)});
  EXPECT_EQ(Build().result, kPhysCannotDo);
}

// The writing pass sanitises the item's alias in the host's record; the measuring pass
// judges the same sanitised alias, so it finds the same table and the same timestamp
// column and measures exactly.
TEST_F(SelectionConditionsTest, AliasIsSanitisedInPlace) {
  for (int16_t correlationNames : {2, 0}) {
    MakeTables("", correlationNames);
    tables_->AddTable("Order Details", std::string("Order_Details"),
                      {Column("Placed", SQL_TIMESTAMP)});
    ClearItems();
    ReleaseParameterList(&parameters_);
    SelectionItem& item =
        Item("Order Details", "Placed", kHostString, 1, {Between(kStamp, kStamp)});
    EXPECT_EQ(Conditions(),
              correlationNames == 0 ? "Order Details.Placed = ?" : "Order_Details.Placed = ?");
    EXPECT_STREQ(item.tableAlias, "Order_Details");
    EXPECT_EQ(parameters_.count, 1);
  }
}

TEST_F(SelectionConditionsTest, UnsupportedValueTypesAreRefused) {
  for (int16_t type : {3, 5, 10, 12, -1}) {
    ClearItems();
    Item("Orders", "Amount", kHostInteger32, 1, {From(&k100, true)});
    Item("Orders", "Amount", type, 1, {From(&k100, true)});
    EXPECT_EQ(Build().result, kPhysCannotDo) << "type " << type;
  }
}

// ---------------------------------------------------------------------------------------
// Parameters

TEST_F(SelectionConditionsTest, SameDayIsOneParameter) {
  Item("Orders", "OrderDate", kHostDate, 1, {Between(&kDay2000_01_01, &kDay2000_01_01)});
  EXPECT_EQ(Conditions(), "Orders.OrderDate = ?");
  ASSERT_EQ(parameters_.count, 1);
  EXPECT_EQ(parameters_.entries[0].number, 1);
  EXPECT_EQ(parameters_.entries[0].cType, SQL_C_DATE);
  EXPECT_EQ(parameters_.entries[0].sqlType, SQL_DATE);
  EXPECT_EQ(parameters_.entries[0].precision, 0u);
  DATE_STRUCT date = ParameterValue<DATE_STRUCT>(0);
  EXPECT_EQ(date.year, 2000);
  EXPECT_EQ(date.month, 1);
  EXPECT_EQ(date.day, 1);
}

TEST_F(SelectionConditionsTest, DifferentDaysAreTwoParametersInTextOrder) {
  Item("Orders", "OrderDate", kHostDate, 1, {Between(&kDay2000_01_01, &kDay2000_01_02)});
  EXPECT_EQ(Conditions(), "Orders.OrderDate >= ? AND Orders.OrderDate <= ?");
  ASSERT_EQ(parameters_.count, 2);
  EXPECT_EQ(parameters_.entries[0].number, 1);
  EXPECT_EQ(parameters_.entries[1].number, 2);
  EXPECT_EQ(ParameterValue<DATE_STRUCT>(0).day, 1);
  EXPECT_EQ(ParameterValue<DATE_STRUCT>(1).day, 2);
}

TEST_F(SelectionConditionsTest, DateAgainstTimestampColumn) {
  for (int16_t rbase : {0, 1}) {
    tables_->connection.dbmsIsRBase = rbase;
    ClearItems();
    ReleaseParameterList(&parameters_);
    Item("Orders", "Shipped", kHostDate, 1, {Between(&kDay1970_01_01, &kDay1970_01_01)});
    EXPECT_EQ(Conditions(), "Orders.Shipped = ?");
    ASSERT_EQ(parameters_.count, 1);
    const BoundParameter& p = parameters_.entries[0];
    if (rbase != 0) {
      EXPECT_EQ(p.cType, SQL_C_DATE);
      EXPECT_EQ(p.sqlType, SQL_DATE);
      EXPECT_EQ(p.precision, 0u);
      continue;
    }
    EXPECT_EQ(p.cType, SQL_C_TIMESTAMP);
    EXPECT_EQ(p.sqlType, SQL_TIMESTAMP);
    EXPECT_EQ(p.precision, 19u);
    TIMESTAMP_STRUCT stamp = ParameterValue<TIMESTAMP_STRUCT>(0);
    EXPECT_EQ(stamp.year, 1970);
    EXPECT_EQ(stamp.month, 1);
    EXPECT_EQ(stamp.day, 1);
    EXPECT_EQ(stamp.hour + stamp.minute + stamp.second, 0);
    EXPECT_EQ(stamp.fraction, 0u);
  }
}

TEST_F(SelectionConditionsTest, TextAgainstTimestampColumnIsNeverQuoted) {
  Item("Orders", "Shipped", kHostString, 1, {Between(kStamp, kStamp)});
  Item("Orders", "Shipped", kHostString, 0, {Between(kStamp, kLaterStamp)});
  EXPECT_EQ(Conditions(), "Orders.Shipped = ? AND (Orders.Shipped < ? OR Orders.Shipped > ?)");
  ASSERT_EQ(parameters_.count, 3);
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(parameters_.entries[i].number, i + 1);
    EXPECT_EQ(parameters_.entries[i].sqlType, SQL_TIMESTAMP);
    EXPECT_EQ(parameters_.entries[i].precision, 22u);
  }
  EXPECT_EQ(ParameterValue<TIMESTAMP_STRUCT>(0).fraction, 250000000u);
  EXPECT_EQ(ParameterValue<TIMESTAMP_STRUCT>(2).fraction, 260000000u);

  ClearItems();
  Item("Orders", "Shipped", kHostString, 1, {Between("yesterday", "yesterday")});
  EXPECT_EQ(Build().result, kPhysCannotDo);
}

// Parameters are numbered across items in the order of their markers, and the text does
// not depend on whether they are collected.
TEST_F(SelectionConditionsTest, ParametersFollowTheMarkersAcrossItems) {
  Item("Orders", "OrderDate", kHostDate, 0, {Between(&kDay1970_01_01, &kDay2000_01_01)});
  Item("Customer", "Region", kHostString, 1, {Between("West", "West")});
  Item("Orders", "Shipped", kHostDate, 1,
       {Between(&kDay2000_01_02, &kDay2000_01_02), UpTo(&kDay2000_01_01, false)});
  const char* expected =
      "(Orders.OrderDate < ? OR Orders.OrderDate > ?) AND Customer.Region = 'West' AND "
      "(Orders.Shipped = ? OR Orders.Shipped < ?)";
  EXPECT_EQ(Conditions(), expected);
  ASSERT_EQ(parameters_.count, 4);
  const int expectedYears[] = {1970, 2000, 2000, 2000};
  const int expectedDays[] = {1, 1, 2, 1};
  for (uint16_t i = 0; i < 4; ++i) {
    EXPECT_EQ(parameters_.entries[i].number, i + 1);
    DATE_STRUCT date = {};
    std::memcpy(&date, parameters_.entries[i].value, sizeof date);  // the leading date fields
    EXPECT_EQ(date.year, expectedYears[i]) << i;
    EXPECT_EQ(date.day, expectedDays[i]) << i;
  }

  TwoPassText uncollected = Build(false, nullptr, false);
  EXPECT_EQ(uncollected.result, 0);
  EXPECT_EQ(uncollected.text, expected);
}

// Every allocation of a build with parameters, long literals, a long alias and a long
// column name may fail, and without correlation names the table-name qualifier's too: the
// build answers 2 and, once the parameters are released as the query export does, nothing
// is left.
TEST_F(SelectionConditionsTest, AllocationFailures) {
  std::string longAlias(250, 'L');  // a qualifier has room for 254 characters
  std::string longName(300, 'N');
  std::string longText(300, 'T');
  for (int16_t correlationNames : {2, 0}) {
    MakeTables("\"", correlationNames);
    tables_->AddTable("LONG", longAlias, {Column(longName.c_str(), SQL_TIMESTAMP)});
    ClearItems();
    Item("Orders", "OrderDate", kHostDate, 1, {Between(&kDay1970_01_01, &kDay2000_01_01)});
    Item("Orders", "Shipped", kHostString, 1, {Between(kStamp, kStamp)});
    Item("Customer", "Name", kHostString, 1, {Between(longText.c_str(), longText.c_str())});
    Item(longAlias.c_str(), longName.c_str(), kHostDate, 1,
         {Between(&kDay2000_01_01, &kDay2000_01_01)});
    QueryInput query = Query();
    int64_t live = allocation::LiveBlocks();
    uint64_t n = 1;
    for (; n < 1000; ++n) {
      allocation::FailNth(n);
      TwoPassText out = testing::RunTwoPasses(
          [&](ClauseText& text) { return BuildSelectionConditions(query, text, &parameters_); });
      bool failed = allocation::InjectedFailureHappened();
      allocation::FailNth(0);
      ReleaseParameterList(&parameters_);
      EXPECT_EQ(allocation::LiveBlocks(), live) << "allocation " << n;
      if (!failed) {
        EXPECT_EQ(out.result, 0);
        EXPECT_GT(n, 1u);
        EXPECT_EQ(out.text.size(), out.measured);
        EXPECT_EQ(out.text.find(" ."), std::string::npos) << out.text;
        break;
      }
      EXPECT_EQ(out.result, kPhysOutOfMemory)
          << "allocation " << n << " names " << correlationNames;
    }
    EXPECT_LT(n, 1000u) << "still failing after 1000 allocations";
  }
}

}  // namespace
}  // namespace tamarind
