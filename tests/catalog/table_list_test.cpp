// The table name list on SQLite: the kinds and patterns passed to SQLTables, the procedures
// check, the bounds of the host's arrays, every failure path with the list left empty, and
// the names composed from owners and qualifiers.
#include "catalog/table_list.h"

#include <gtest/gtest.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "catalog/table_list_host.h"
#include "odbc/connection.h"
#include "platform/platform.h"
#include "platform/posix/automation.h"
#include "support/memory.h"
#include "support/odbc_environment.h"
#include "support/odbc_interposer.h"
#include "support/plugin_connection.h"
#include "support/plugin_scope.h"

namespace tamarind {
namespace {

namespace layer = testing::odbc;
using testing::HostList;
using testing::Kinds;
using testing::MakeOptions;
using testing::Names;
using Texts = std::vector<std::optional<std::string>>;

// Listed in sorted order, because the tests compare these names with sortedNames().
const Names kFixtureTables = {"Customers", "EmptyTable", "Order Lines"};
const Names kFixtureViews = {"Leeds Customers"};

// The texts of the first call of `function`: for SQLTables qualifier, owner, name and type
// list; for SQLProcedures qualifier, owner and name. Empty when it was not called.
Texts TextsOf(const std::string& function) {
  for (const layer::CallRecord& call : layer::CallLog()) {
    if (call.function == function) return call.texts;
  }
  // An empty result means that no call was logged. A call with null arguments gives one nullopt
  // per argument instead, so the two outcomes can be told apart.
  return {};
}

// Fixture for the tests that need a connection. SetUp notes the handle and block counts before any
// connection exists, and TearDown compares them after the connection is gone, so every test also
// checks for leaks, whatever else it does.
class TableListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A marker text. A test that still finds it after a call knows that the call wrote no message.
    std::strcpy(errorText_, kUntouched);
    handles_ = layer::OutstandingHandles();
    live_ = allocation::LiveBlocks();
    platform::SetCursor(platform::LoadCursorA(nullptr, IDC_ARROW));
  }
  void TearDown() override {
    // The connection has to go first, or its own handles would be counted as left behind.
    connection_.reset();
    platform::posix::ResetUserInterface();
    EXPECT_EQ(layer::OutstandingHandles(), handles_) << "ODBC handles left behind";
    EXPECT_EQ(allocation::LiveBlocks(), live_) << "memory left behind";
  }

  // Logs on to `dataSource` with `persona` in force (traits are cached at first use).
  Connection* Connect(layer::Persona persona = layer::Persona(),
                      const std::string& dataSource = testing::kSqliteDsn) {
    layer::SetPersona(std::move(persona));
    // emplace destroys a connection that is still held before it opens the new one. The persona is
    // already in force by then, so the new connection sees its answers from the start.
    connection_.emplace(dataSource);
    // EXPECT and not ASSERT, since GoogleTest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(connection_->ok()) << connection_->error();
    return connection_->get();
  }
  // The persona of a source that offers stored procedures.
  static layer::Persona WithProcedures() {
    // Both answers are needed: with either one missing, the listing clears the procedures flag, as
    // ProceduresFlagClearedWhenTheSourceOffersNone shows.
    return layer::Persona()
        .SetInfo(SQL_PROCEDURES, "Y")
        .SetFunction(SQL_API_SQLPROCEDURECOLUMNS, true);
  }

  // Clears the log first, so that call counts and TextsOf speak of this one listing and not of the
  // logon or an earlier listing. The results expected in these tests are 0 for success, 2 for a
  // failed allocation, 6 for a cancelled dialog and 9 for an ODBC failure.
  PhysResult Fetch(HostList& list, TableListOptions& options) {
    layer::ClearCallLog();
    return list.Fetch(connection_->get(), options, errorText_);
  }

  static constexpr char kUntouched[] = "untouched";
  // The plugin and layer scopes are constructed before SetUp and destroyed after TearDown, so what
  // they hold at SetUp is part of the starting counts.
  testing::BuiltInPluginScope plugin_;
  layer::ScopedOdbcLayer layer_;
  std::optional<testing::PluginConnection> connection_;
  layer::HandleCounts handles_;
  int64_t live_ = 0;
  char errorText_[256];
};

// Kinds are given in the order tables, views, system tables, synonyms, procedures, but PROCEDURE
// comes second in the text. Any nonzero value enables a kind, also 3 or -1, and the synonym kind
// adds two types, 'SYNONYM' and 'ALIAS'.
TEST(TableTypeList, EnabledKindsInOrder) {
  struct Case {
    Kinds kinds;
    const char* expected;
  } const cases[] = {
      {{1, 1, 1, 1, 1}, "'TABLE','PROCEDURE','VIEW','SYSTEM TABLE','SYNONYM','ALIAS'"},
      {{0, 0, 0, 0, 0}, ""},
      {{1, 0, 0, 0, 0}, "'TABLE'"},
      {{0, 0, 0, 0, 1}, "'PROCEDURE'"},
      {{0, 0, 0, 3, 0}, "'SYNONYM','ALIAS'"},
      {{0, 1, -1, 0, 0}, "'VIEW','SYSTEM TABLE'"},
  };
  for (const Case& c : cases) {
    TableListOptions options = MakeOptions(c.kinds);
    char text[kTableTypeListSize];
    // Filled with a letter, so that the empty case passes only if the function writes the
    // terminator itself.
    std::memset(text, 'x', sizeof text);
    BuildTableTypeList(options, text);
    EXPECT_STREQ(text, c.expected);
  }
}

TEST(ListedName, Composition) {
  // The values say in turn whether owners are used, whether qualifiers are used, whether the
  // qualifier follows the name, and what separates it from the rest. The dot between owner and
  // name does not depend on the separator: with an empty one, SALES, DBO and ORDERS give
  // SALESDBO.ORDERS.
  const ListedNameRules plain{1, 1, 0, "."};
  const ListedNameRules oracle{1, 1, 1, "@"};
  const ListedNameRules noOwners{0, 1, 0, "."};
  const ListedNameRules noQualifiers{1, 0, 0, "."};
  const ListedNameRules noSeparator{1, 1, 0, ""};
  // A null qualifier or owner counts as an empty one, and a null type marks a procedure. The type
  // SYNONYM is matched in any letter case but as a whole word, so SYNONYMS keeps its owner and
  // qualifier. A drive letter alone does not make a directory: C:DATA stays as a qualifier, while
  // C:\DATA is dropped.
  struct Case {
    const ListedNameRules& rules;
    const char* qualifier;
    const char* owner;
    const char* name;
    const char* type;
    const char* expected;
  } const cases[] = {
      {plain, "SALES", "DBO", "ORDERS", "TABLE", "SALES.DBO.ORDERS"},
      {plain, "", "DBO", "ORDERS", "VIEW", "DBO.ORDERS"},
      {plain, "SALES", "", "ORDERS", "TABLE", "SALES.ORDERS"},
      {plain, "", "", "Order Lines", "TABLE", "Order Lines"},  // no part is quoted
      {plain, "SALES", "DBO", "A\"B", "TABLE", "SALES.DBO.A\"B"},
      // A desktop-file driver's directory is no qualifier.
      {plain, "C:\\DATA", "", "EMP", "TABLE", "EMP"},
      {plain, "[C:\\DATA]", "DBO", "EMP", "TABLE", "DBO.EMP"},
      {plain, "C:DATA", "", "EMP", "TABLE", "C:DATA.EMP"},
      // Synonyms by their bare name, whatever owner the source reports; aliases are not.
      {plain, "SALES", "DBO", "S1", "SYNONYM", "S1"},
      {plain, "SALES", "DBO", "S1", "synonym", "S1"},
      {plain, "SALES", "DBO", "A1", "ALIAS", "SALES.DBO.A1"},
      {plain, "SALES", "DBO", "S1", "SYNONYMS", "SALES.DBO.S1"},
      // Oracle: the qualifier is a database link after the name.
      {oracle, "LINK", "SCOTT", "EMP", "TABLE", "SCOTT.EMP@LINK"},
      {oracle, "", "SCOTT", "EMP", "TABLE", "SCOTT.EMP"},
      {noOwners, "SALES", "DBO", "ORDERS", "TABLE", "SALES.ORDERS"},
      {noQualifiers, "SALES", "DBO", "ORDERS", "TABLE", "DBO.ORDERS"},
      {noSeparator, "SALES", "DBO", "ORDERS", "TABLE", "SALESDBO.ORDERS"},
      // Stored procedures come in their Proc form and without a table type.
      {plain, "", "DBO", "Proc(GETORDERS)", nullptr, "DBO.Proc(GETORDERS)"},
      {plain, "SALES", "DBO", "Proc(GETORDERS)", nullptr, "SALES.DBO.Proc(GETORDERS)"},
      {oracle, "LINK", "SCOTT", "Proc(RAISE)", nullptr, "SCOTT.Proc(RAISE)@LINK"},
      {plain, "C:\\DATA", "", "Proc(P)", nullptr, "Proc(P)"},
      {plain, nullptr, nullptr, "T", "TABLE", "T"},
  };
  // Each name is a new block that the caller must release; the count has to return to this value
  // after the loop.
  int64_t live = allocation::LiveBlocks();
  for (const Case& c : cases) {
    char* name = NewListedName(c.rules, c.qualifier, c.owner, c.name, c.type);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, c.expected) << c.name << " " << (c.type != nullptr ? c.type : "proc");
    Release(name);
  }
  EXPECT_EQ(allocation::LiveBlocks(), live);
  // The next allocation fails, and the result must be null. The fault is armed again for the
  // synonym, whose bare name is a case of its own, and 0 turns it off for the tests that follow.
  allocation::FailNth(1);
  EXPECT_EQ(NewListedName(plain, "Q", "O", "T", "TABLE"), nullptr);
  allocation::FailNth(1);
  EXPECT_EQ(NewListedName(plain, "Q", "O", "S", "SYNONYM"), nullptr);
  allocation::FailNth(0);
}

// With no kind enabled the call succeeds without any ODBC call, even though both patterns are set.
// This differs from a type list that becomes empty later, when the procedures flag is cleared: see
// OnlyProceduresOnASourceWithoutThemListsEveryObject.
TEST_F(TableListTest, NoKindEnabledListsNothingAndAsksNothing) {
  Connect();
  HostList list(4);
  TableListOptions options = MakeOptions({0, 0, 0, 0, 0}, "C%", "DBO");
  EXPECT_EQ(Fetch(list, options), 0);
  EXPECT_EQ(list.count(), 0);
  EXPECT_TRUE(list.SlotsNullFrom(0));
  EXPECT_TRUE(layer::CallLog().empty());
}

// The array has room for ten names and the fixture has four objects, so the type list alone
// decides what appears. A filter that matches nothing, as for synonyms here, is a success with an
// empty list.
TEST_F(TableListTest, KindsChooseTheTypeList) {
  Names everything = kFixtureTables;
  everything.insert(everything.end(), kFixtureViews.begin(), kFixtureViews.end());
  std::sort(everything.begin(), everything.end());
  struct Case {
    Kinds kinds;
    const char* typeList;
    Names expected;
  } const cases[] = {
      {{1, 0, 0, 0, 0}, "'TABLE'", kFixtureTables},
      {{0, 1, 0, 0, 0}, "'VIEW'", kFixtureViews},
      {{1, 1, 0, 0, 0}, "'TABLE','VIEW'", everything},
      {{0, 0, 0, 1, 0}, "'SYNONYM','ALIAS'", {}},
  };
  Connect();
  for (const Case& c : cases) {
    HostList list(10);
    TableListOptions options = MakeOptions(c.kinds);
    ASSERT_EQ(Fetch(list, options), 0) << c.typeList;
    // Patterns that were not set reach SQLTables as null arguments and not as empty strings.
    EXPECT_EQ(TextsOf("SQLTables"),
              (Texts{std::nullopt, std::nullopt, std::nullopt, std::string(c.typeList)}));
    EXPECT_EQ(list.sortedNames(), c.expected) << c.typeList;
    // Views are reported with the same kind value as tables; the host cannot tell them apart by
    // it.
    EXPECT_EQ(list.kinds(), std::vector<int16_t>(c.expected.size(), kFileKindTable));
    EXPECT_TRUE(list.SlotsNullFrom(list.count()));
    EXPECT_STREQ(errorText_, kUntouched);
  }
}

// Patterns go to the driver unchanged, so the catalog wildcards apply: the underscore in
// Order_Lines matches the blank in "Order Lines". An empty pattern is sent as null.
TEST_F(TableListTest, NamePatternAndOwnerPattern) {
  struct Case {
    // A length of 0 says that the source has no owner names, and it decides whether the owner
    // pattern is sent.
    SQLUSMALLINT maxOwnerLength;  // the persona's SQL_MAX_OWNER_NAME_LEN
    const char* tablePattern;
    const char* ownerPattern;
    std::optional<std::string> ownerSent;
    std::optional<std::string> nameSent;
    Names expected;
  } const cases[] = {
      {0, "C%", "", std::nullopt, "C%", {"Customers"}},
      {0, "Order_Lines", "", std::nullopt, "Order_Lines", {"Order Lines"}},
      // Without owner names the owner pattern is not passed on.
      {0, "", "NOBODY", std::nullopt, std::nullopt, kFixtureTables},
      // With them it is; SQLite itself then ignores it (its tables have no owner).
      {128, "%Table", "NOBODY", "NOBODY", "%Table", {"EmptyTable"}},
  };
  for (const Case& c : cases) {
    // Every case needs a connection of its own, because a changed persona would not show through
    // traits that are already cached.
    Connect(layer::Persona().SetInfoInt16(SQL_MAX_OWNER_NAME_LEN, c.maxOwnerLength));
    HostList list(10);
    TableListOptions options = MakeOptions({1, 0, 0, 0, 0}, c.tablePattern, c.ownerPattern);
    ASSERT_EQ(Fetch(list, options), 0) << c.tablePattern;
    Texts sent = TextsOf("SQLTables");
    // Checked before the elements are used, since TextsOf returns an empty vector when the call is
    // missing.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1], c.ownerSent) << c.tablePattern;
    EXPECT_EQ(sent[2], c.nameSent) << c.tablePattern;
    EXPECT_EQ(list.sortedNames(), c.expected) << c.tablePattern;
    connection_.reset();
  }
}

// The listing writes its finding back into the caller's options: listProcedures goes from 1 to 0
// when the source cannot list procedures, and the tables are still listed with result 0. The
// answer must be a capital Y, and a failing SQLGetFunctions counts as a no.
TEST_F(TableListTest, ProceduresFlagClearedWhenTheSourceOffersNone) {
  struct Case {
    const char* label;
    layer::Persona persona;
  } const cases[] = {
      {"SQLite answers N", layer::Persona()},
      {"no SQLProcedureColumns", layer::Persona()
                                     .SetInfo(SQL_PROCEDURES, "Y")
                                     .SetFunction(SQL_API_SQLPROCEDURECOLUMNS, false)},
      {"SQLGetFunctions fails", layer::Persona()
                                    .SetInfo(SQL_PROCEDURES, "Y")
                                    .FailFunction(SQL_API_SQLPROCEDURECOLUMNS, SQL_ERROR)},
      {"answer not Y", layer::Persona().SetInfo(SQL_PROCEDURES, "y")},
  };
  for (const Case& c : cases) {
    Connect(c.persona);
    HostList list(10);
    TableListOptions options = MakeOptions({1, 0, 0, 0, 1});
    ASSERT_EQ(Fetch(list, options), 0) << c.label;
    EXPECT_EQ(options.listProcedures, 0) << c.label;
    // Cleared before the type list is made.
    EXPECT_EQ(TextsOf("SQLTables")[3], std::optional<std::string>("'TABLE'")) << c.label;
    EXPECT_EQ(layer::CallCount("SQLProcedures"), 0) << c.label;
    EXPECT_EQ(list.sortedNames(), kFixtureTables) << c.label;
    connection_.reset();
  }
}

// Procedures are the one kind enabled, so the call gets past the check for no kinds. The flag is
// then cleared, the type text becomes empty and goes out as null, and the three tables and the
// view all come back.
TEST_F(TableListTest, OnlyProceduresOnASourceWithoutThemListsEveryObject) {
  Connect();
  HostList list(10);
  TableListOptions options = MakeOptions({0, 0, 0, 0, 1});
  ASSERT_EQ(Fetch(list, options), 0);
  EXPECT_EQ(options.listProcedures, 0);
  // The type list became empty: SQLTables is asked without a type filter.
  EXPECT_EQ(TextsOf("SQLTables"), (Texts{std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
  Names everything = kFixtureTables;
  everything.push_back(kFixtureViews[0]);
  std::sort(everything.begin(), everything.end());
  EXPECT_EQ(list.sortedNames(), everything);
  EXPECT_EQ(list.kinds(), std::vector<int16_t>(everything.size(), kFileKindTable));
}

// An owner name length of 30 makes the source one with owners, so OWNER% is sent to both catalog
// calls. PROCEDURE also stays in the type list for SQLTables, besides the separate SQLProcedures
// call.
TEST_F(TableListTest, ProceduresAskedOnASourceThatOffersThem) {
  Connect(WithProcedures().SetInfoInt16(SQL_MAX_OWNER_NAME_LEN, 30));
  HostList list(10);
  TableListOptions options = MakeOptions({1, 0, 0, 0, 1}, "%", "OWNER%");
  ASSERT_EQ(Fetch(list, options), 0) << errorText_;
  EXPECT_EQ(options.listProcedures, 1);
  EXPECT_EQ(TextsOf("SQLTables"), (Texts{std::nullopt, std::string("OWNER%"), std::string("%"),
                                         std::string("'TABLE','PROCEDURE'")}));
  // The same patterns for the procedures; the three columns are bound to 128-byte areas.
  EXPECT_EQ(TextsOf("SQLProcedures"),
            (Texts{std::nullopt, std::string("OWNER%"), std::string("%")}));
  // The logged values of a bind are column, C type and buffer size. The table rows are read with
  // SQLGetData, so the binds found here belong to the procedures, and the comparison also fixes
  // their order: 3, 2, 1.
  std::vector<std::vector<long long>> binds;
  for (const layer::CallRecord& call : layer::CallLog()) {
    if (call.function == "SQLBindCol") binds.push_back(call.values);
  }
  EXPECT_EQ(binds, (std::vector<std::vector<long long>>{
                       {3, SQL_C_CHAR, 128}, {2, SQL_C_CHAR, 128}, {1, SQL_C_CHAR, 128}}));
  // SQLite ignores the owner pattern and has no procedures: the tables alone.
  EXPECT_EQ(list.sortedNames(), kFixtureTables);
  EXPECT_EQ(list.kinds(), std::vector<int16_t>(3, kFileKindTable));
  // One statement for the tables and one for the procedures, both dropped on success too.
  EXPECT_EQ(layer::CallCount("SQLAllocStmt"), 2);
  EXPECT_EQ(layer::CallCount("SQLFreeStmt"), 2);
}

// Room is checked before a row is fetched: with maxCount 2 there are two SQLFetch calls and not a
// third that finds the list full. With 0 there is none, and the call still succeeds.
TEST_F(TableListTest, ArraysAreNeverWrittenBeyondMaxCount) {
  Connect(WithProcedures());
  for (uint16_t maxCount : {0, 1, 2, 3}) {
    HostList list(maxCount);
    TableListOptions options = MakeOptions({1, 1, 0, 0, 1});
    ASSERT_EQ(Fetch(list, options), 0) << maxCount;
    EXPECT_EQ(list.count(), maxCount);
    EXPECT_TRUE(list.GuardsIntact()) << maxCount;
    // A full list asks for no further rows and no procedures.
    EXPECT_EQ(layer::CallCount("SQLFetch"), maxCount) << maxCount;
    EXPECT_EQ(layer::CallCount("SQLProcedures"), 0) << maxCount;
    // The procedures were left out for want of room, which does not clear the flag.
    EXPECT_EQ(options.listProcedures, 1);
  }
  HostList roomy(5);  // four objects leave room for the procedures
  TableListOptions options = MakeOptions({1, 1, 0, 0, 1});
  ASSERT_EQ(Fetch(roomy, options), 0);
  EXPECT_EQ(roomy.count(), 4);
  EXPECT_EQ(layer::CallCount("SQLProcedures"), 1);
  EXPECT_TRUE(roomy.SlotsNullFrom(4));
}

// A name of 300 characters comes back as its first 254, without an error. Trailing blanks are
// removed but leading ones stay, and the leading blank is also why that name sorts first.
TEST_F(TableListTest, LongNamesAreCutAndTrailingBlanksRemoved) {
  const std::string longName(300, 'L');
  testing::ScopedSqliteDataSource source("TamarindTableListNames",
                                         "CREATE TABLE \"" + longName +
                                             "\" (a INTEGER);"
                                             "CREATE TABLE \"Padded   \" (a INTEGER);"
                                             "CREATE TABLE \"  Leading\" (a INTEGER);");
  Connect(layer::Persona(), source.name());
  HostList list(10);
  TableListOptions options = MakeOptions({1, 0, 0, 0, 0});
  ASSERT_EQ(Fetch(list, options), 0);
  EXPECT_EQ(list.sortedNames(), (Names{"  Leading", std::string(254, 'L'), "Padded"}));
}

// A row that cannot be read costs that row alone, while a failing SQLFetch ends the list with the
// rows read so far. Both give result 0 and no message, so the host cannot tell such a list from a
// full one.
TEST_F(TableListTest, UnreadableRowsAreSkippedAndFetchErrorsEndTheList) {
  Connect();
  TableListOptions options = MakeOptions({1, 0, 0, 0, 0});
  // A first run without faults learns the order in which the driver returns the rows. The faults
  // hit by position, so the expected names must follow that order and not the sorted one.
  HostList unfaulted(10);
  ASSERT_EQ(Fetch(unfaulted, options), 0);
  const Names rows = unfaulted.names();  // in the driver's order
  ASSERT_EQ(rows.size(), 3u);
  // The call numbers count across rows: the first row takes SQLGetData calls 1 to 4, so call 6 is
  // the second read of the second row, and rows[1] is the one missing.
  struct Case {
    const char* function;
    int nth;
    Names expected;
  } const cases[] = {
      // Each row is read with four GetData calls; any of them failing skips the row.
      {"SQLGetData", 1, {rows[1], rows[2]}},
      {"SQLGetData", 4, {rows[1], rows[2]}},
      {"SQLGetData", 6, {rows[0], rows[2]}},
      {"SQLFetch", 2, {rows[0]}},
      {"SQLFetch", 1, {}},
  };
  for (const Case& c : cases) {
    HostList list(10);
    layer::ClearCallLog();
    layer::FailNthCall(c.function, c.nth, SQL_ERROR);
    ASSERT_EQ(list.Fetch(connection_->get(), options, errorText_), 0) << c.function << " " << c.nth;
    // Disarmed before the checks, so that no fault reaches the next case.
    layer::DisarmFaults();
    EXPECT_EQ(list.names(), c.expected) << c.function << " " << c.nth;
    EXPECT_EQ(list.kinds(), std::vector<int16_t>(c.expected.size(), kFileKindTable));
    EXPECT_TRUE(list.SlotsNullFrom(list.count()));
    EXPECT_STREQ(errorText_, kUntouched);
  }
}

// Each failure leaves an empty list, the statements dropped (TearDown) and the cursor as it
// was.
TEST_F(TableListTest, OdbcFailuresLeaveAnEmptyList) {
  // The text that the failing calls report. Where a message is expected, it is this text after
  // "ODBC error: ".
  const layer::Diagnostic diagnostic{"HY000", "the catalog is away", 0};
  struct Case {
    const char* label;
    layer::Persona persona;
    const char* function;  // a fault on its first call, or null
    PhysResult result;
    const char* message;  // expected errorText
  } const cases[] = {
      {"statement allocation", layer::Persona(), "SQLAllocStmt", 9,
       "ODBC error: the catalog is away"},
      {"SQL_PROCEDURES question", layer::Persona().FailInfo(SQL_PROCEDURES, SQL_ERROR, diagnostic),
       nullptr, 9, "ODBC error: the catalog is away"},
      {"SQLTables", layer::Persona(), "SQLTables", 9, "ODBC error: the catalog is away"},
      // The procedure part fails after the tables were listed: they are freed again, and
      // SQLProcedures leaves no message.
      {"SQLProcedures", WithProcedures(), "SQLProcedures", 9, kUntouched},
      {"procedure statement", WithProcedures(), "SQLAllocStmt", 9,
       "ODBC error: the catalog is away"},
      {"SQLBindCol", WithProcedures(), "SQLBindCol", 9, kUntouched},
  };
  for (const Case& c : cases) {
    Connect(c.persona);
    // Counted after the logon, so a lost statement shows in the case that lost it and not just in
    // TearDown.
    layer::HandleCounts connected = layer::OutstandingHandles();
    HostList list(10);
    TableListOptions options = MakeOptions({1, 1, 0, 0, 1});
    // An earlier case may have left its message here, and cases that expect the marker would then
    // fail.
    std::strcpy(errorText_, kUntouched);
    layer::ClearCallLog();
    // A null function means that the persona itself brings the failure, so there is no fault to
    // arm.
    if (c.function != nullptr) {
      // The procedure statement is the second one allocated.
      int nth = std::strcmp(c.label, "procedure statement") == 0 ? 2 : 1;
      layer::ArmFault({c.function, nth, 1, SQL_ERROR, diagnostic});
    }
    HCURSOR before = platform::GetCursor();
    EXPECT_EQ(list.Fetch(connection_->get(), options, errorText_), c.result) << c.label;
    layer::DisarmFaults();
    EXPECT_STREQ(errorText_, c.message) << c.label;
    EXPECT_EQ(list.count(), 0) << c.label;
    // In the procedure cases the tables and the view were already in the array, so their slots
    // must have been set back to null as well.
    EXPECT_TRUE(list.SlotsNullFrom(0)) << c.label;
    EXPECT_EQ(platform::GetCursor(), before) << c.label;
    EXPECT_EQ(layer::OutstandingHandles(), connected) << c.label;
    connection_.reset();
  }
}

// Lets the first allocation fail, then the second, and so on until a run meets no failure. Four
// objects take one block each, so n from 1 to 4 give result 2 and n = 5 succeeds. The limit of 50
// merely keeps a listing that never succeeds from looping on.
TEST_F(TableListTest, AllocationFailuresFreeEverything) {
  Connect(WithProcedures());
  HCURSOR arrow = platform::GetCursor();
  bool succeeded = false;
  for (uint64_t n = 1; n < 50 && !succeeded; ++n) {
    HostList list(10);
    TableListOptions options = MakeOptions({1, 1, 0, 0, 1});
    // Taken after the list is set up, so the comparison covers what the fetch itself allocated.
    int64_t live = allocation::LiveBlocks();
    layer::HandleCounts handles = layer::OutstandingHandles();
    allocation::FailNth(n);
    PhysResult result = list.Fetch(connection_->get(), options, errorText_);
    bool injected = allocation::InjectedFailureHappened();
    allocation::FailNth(0);
    EXPECT_EQ(platform::GetCursor(), arrow) << n;
    EXPECT_EQ(layer::OutstandingHandles(), handles) << n;
    EXPECT_TRUE(list.GuardsIntact()) << n;
    if (!injected) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(list.count(), 4);
      EXPECT_EQ(n, 5u);  // one block per name
      succeeded = true;
      continue;
    }
    EXPECT_EQ(result, 2) << n;
    EXPECT_EQ(list.count(), 0) << n;
    EXPECT_TRUE(list.SlotsNullFrom(0)) << n;
    // With n = 4, three names had been made before the failure, and all three must be released.
    EXPECT_EQ(allocation::LiveBlocks(), live) << n;
    EXPECT_STREQ(errorText_, kUntouched) << n;
  }
  // Without this the test would pass when the loop ran into its limit.
  EXPECT_TRUE(succeeded);
}

TEST_F(TableListTest, WaitCursorComesBack) {
  Connect();
  HCURSOR arrow = platform::GetCursor();
  // A null arrow would make the comparison below meaningless, as null is also a cursor state
  // tested here.
  ASSERT_NE(arrow, nullptr);
  HostList list(10);
  TableListOptions options = MakeOptions({1, 1, 0, 0, 0});
  ASSERT_EQ(Fetch(list, options), 0);
  EXPECT_EQ(platform::GetCursor(), arrow);
  // Whatever cursor was shown before, also none.
  platform::SetCursor(nullptr);
  ASSERT_EQ(Fetch(list, options), 0);
  EXPECT_EQ(platform::GetCursor(), nullptr);
}

// Calls the functions on plain arrays, so that the test decides when the names are released. Four
// slots fit the three tables and one view exactly.
TEST_F(TableListTest, FreeReleasesTheNamesItIsGiven) {
  Connect();
  std::vector<char*> names(4, nullptr);
  std::vector<int16_t> kinds(4, 0);
  int32_t count = 0;
  TableListOptions options = MakeOptions({1, 1, 0, 0, 0});
  ASSERT_EQ(FetchTableNameList(connection_->get(), names.data(), kinds.data(), 4, &count, &options,
                               errorText_),
            0);
  ASSERT_EQ(count, 4);
  // A count of 0 or below releases nothing, as the first name still being there shows.
  FreeTableNameList(names.data(), 0);
  FreeTableNameList(names.data(), -1);
  EXPECT_NE(names[0], nullptr);
  FreeTableNameList(names.data(), count);
  // Released slots are set to null, so the array holds no dangling pointers afterwards.
  EXPECT_EQ(names, std::vector<char*>(4, nullptr));
  FreeTableNameList(nullptr, 3);
}

// The dialog runs before the data source is asked, and its choices are written back to the
// options, where the type list takes them from. The checks below show 4200 as the tables box and
// 4201 as the views box; button 1 accepts and 2 cancels.
TEST_F(TableListTest, OptionsDialogChoosesWhatIsListed) {
  Connect();
  using platform::posix::DialogSession;
  // The user switches from tables to views.
  platform::posix::SetDialogDriver([](DialogSession& session) {
    session.Check(4200, false);
    session.Check(4201, true);
    session.Click(1);
  });
  HostList list(10);
  TableListOptions options = MakeOptions({1, 0, 0, 0, 0});
  options.showOptionsDialog = 1;
  ASSERT_EQ(Fetch(list, options), 0);
  EXPECT_EQ(list.names(), kFixtureViews);
  EXPECT_EQ(options.listTables, 0);
  EXPECT_EQ(options.listViews, 1);
  // The flag stays set, so the second fetch with the same options shows the dialog again.
  EXPECT_EQ(options.showOptionsDialog, 1);

  // Cancelled: 6, nothing listed and nothing asked of the data source.
  platform::posix::SetDialogDriver([](DialogSession& session) { session.Click(2); });
  HostList cancelled(10);
  ASSERT_EQ(Fetch(cancelled, options), 6);
  EXPECT_EQ(cancelled.count(), 0);
  EXPECT_TRUE(cancelled.SlotsNullFrom(0));
  EXPECT_TRUE(layer::CallLog().empty());
}

}  // namespace
}  // namespace tamarind
