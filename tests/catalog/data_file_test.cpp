// Opening and closing data files on SQLite: tables open without touching the data source
// when the driver offers SQLColumns, are probed otherwise, and procedures only get a
// statement.
#include "catalog/data_file.h"

#include <gtest/gtest.h>
#include <sqlext.h>

#include <cstring>
#include <string>

#include "catalog/field_info.h"
#include "odbc/connection.h"
#include "support/memory.h"
#include "support/odbc_environment.h"
#include "support/odbc_interposer.h"
#include "support/plugin_connection.h"
#include "support/plugin_scope.h"

namespace tamarind {
namespace {

namespace layer = testing::odbc;

// The texts the layer saw being executed directly.
std::vector<std::string> DirectStatements() {
  // A record counts only when it is an SQLExecDirect call whose first text is present; the check
  // of the optional comes before its dereference. Texts keep the order of the log, so a test can
  // compare the whole list at once.
  std::vector<std::string> texts;
  for (const layer::CallRecord& call : layer::CallLog()) {
    if (call.function == "SQLExecDirect" && !call.texts.empty() && call.texts[0]) {
      texts.push_back(*call.texts[0]);
    }
  }
  return texts;
}

// Each test must close what it opens. SetUp notes the outstanding ODBC handles and live memory
// blocks, and TearDown expects the same values again. A connection made inside a test body is
// already destroyed by then, so it does not disturb the comparison.
class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A known text lets a test tell a failure that writes a message from one that leaves the
    // buffer alone.
    std::strcpy(errorText_, "untouched");
    handles_ = layer::OutstandingHandles();
    live_ = allocation::LiveBlocks();
  }
  void TearDown() override {
    EXPECT_EQ(layer::OutstandingHandles(), handles_);
    EXPECT_EQ(allocation::LiveBlocks(), live_);
  }

  // A connection whose driver lacks SQLColumns and knows no owners or qualifiers; `active`
  // is its answer to SQL_ACTIVE_STATEMENTS.
  void UseProbingDriver(SQLUSMALLINT active = 0) {
    // The tests call this before they create their connection, so the connection is made with
    // these answers already in place.
    layer::SetPersona(layer::Persona()
                          .SetFunction(SQL_API_SQLCOLUMNS, false)
                          .SetInfoInt16(SQL_MAX_OWNER_NAME_LEN, 0)
                          .SetInfoInt16(SQL_MAX_QUALIFIER_NAME_LEN, 0)
                          .SetInfoInt16(SQL_ACTIVE_STATEMENTS, active));
  }

  PhysResult Open(testing::PluginConnection& connection, const char* name, int16_t kind,
                  bool release, DataFile** out) {
    // Clearing the log first leaves only the calls of this open in it, without those of connecting
    // or of an earlier open.
    layer::ClearCallLog();
    return OpenDataFile(connection.get(), hostRecord_, name, kind, release, out, errorText_);
  }

  // Both scopes exist before SetUp and outlast TearDown, so the two counter readings are taken in
  // the same surroundings. Being destroyed in reverse order, layer_ goes before plugin_.
  testing::BuiltInPluginScope plugin_;
  layer::ScopedOdbcLayer layer_;
  layer::HandleCounts handles_;
  int64_t live_ = 0;
  // Handed to each Open; it stays null except in the test of the host options.
  HostOptionsHolder* hostRecord_ = nullptr;
  char errorText_[256];
};

TEST_F(DataFileTest, TableOpensWithoutTouchingTheDataSource) {
  testing::PluginConnection connection(testing::kSqliteDsn);
  ASSERT_TRUE(connection.ok()) << connection.error();
  // The open succeeds for the missing table as well, because nothing is asked of the data source
  // yet.
  for (const char* name : {"Customers", "NoSuchTable"}) {
    DataFile* dataFile = nullptr;
    ASSERT_EQ(Open(connection, name, 1, false, &dataFile), 0) << name;
    EXPECT_TRUE(DirectStatements().empty());
    EXPECT_EQ(layer::CallCount("SQLAllocStmt"), 0);
    EXPECT_STREQ(dataFile->tableName, name);
    EXPECT_FALSE(dataFile->statement.HoldsStatement());
    EXPECT_EQ(dataFile->isFirstInQuery, 1);
    EXPECT_EQ(dataFile->isLastInQuery, 0);
    EXPECT_EQ(dataFile->sqlText, nullptr);
    EXPECT_EQ(dataFile->hdbc, connection->hdbc);
    EXPECT_EQ(dataFile->connection, connection.get());
    EXPECT_STREQ(dataFile->identifierQuote, "\"");
    EXPECT_EQ(dataFile->queryState, nullptr);
    EXPECT_EQ(dataFile->procParams.count, 0u);
    // Closing takes the address of the pointer and sets it to null, so the caller keeps no pointer
    // to a closed data file.
    CloseDataFile(&dataFile);
    EXPECT_EQ(dataFile, nullptr);
  }
}

TEST_F(DataFileTest, DriverWithoutColumnsCatalogIsProbed) {
  UseProbingDriver();
  testing::PluginConnection connection(testing::kSqliteDsn);
  ASSERT_TRUE(connection.ok());
  DataFile* dataFile = nullptr;
  ASSERT_EQ(Open(connection, "Customers", 1, false, &dataFile), 0) << errorText_;
  // The condition 0 = 1 holds for no row, so the probe yields columns to describe without any
  // data.
  EXPECT_EQ(DirectStatements(),
            std::vector<std::string>{"SELECT * FROM \"Customers\" WHERE 0 = 1"});
  EXPECT_TRUE(dataFile->statement.HoldsStatement());  // kept for field information
  EXPECT_EQ(dataFile->sqlText, nullptr);  // the driver allows more than one statement
  CloseDataFile(&dataFile);

  // A quote inside the name is doubled, so the name cannot end its quoting early.
  ASSERT_EQ(Open(connection, "Order Lines", 1, true, &dataFile), 0) << errorText_;
  EXPECT_EQ(DirectStatements(),
            std::vector<std::string>{"SELECT * FROM \"Order Lines\" WHERE 0 = 1"});
  EXPECT_FALSE(dataFile->statement.HoldsStatement());  // released at once
  CloseDataFile(&dataFile);
  // With the quote doubled, the whole text, dashes included, is one table name. No such table
  // exists, so the probe fails with 9, and there is no data file to close.
  EXPECT_EQ(Open(connection, "x\" WHERE 1 = 1 --", 1, false, &dataFile), 9);
  EXPECT_EQ(DirectStatements(),
            std::vector<std::string>{"SELECT * FROM \"x\"\" WHERE 1 = 1 --\" WHERE 0 = 1"});
}

TEST_F(DataFileTest, ProbeTextIsKeptOnlyWithOneActiveStatement) {
  UseProbingDriver(1);
  testing::PluginConnection connection(testing::kSqliteDsn);
  ASSERT_TRUE(connection.ok());
  DataFile* dataFile = nullptr;
  ASSERT_EQ(Open(connection, "Customers", 1, false, &dataFile), 0);
  // With an answer of 0, as in the test before, sqlText stays null; with 1 it holds the exact
  // probe text.
  EXPECT_STREQ(dataFile->sqlText, "SELECT * FROM \"Customers\" WHERE 0 = 1");
  CloseDataFile(&dataFile);
}

TEST_F(DataFileTest, MissingTableFailsTheProbeWithTheDriversMessage) {
  UseProbingDriver();
  testing::PluginConnection connection(testing::kSqliteDsn);
  ASSERT_TRUE(connection.ok());
  // The junk value is never dereferenced. It shows that a failing open writes null itself and does
  // not leave the caller's pointer as it was.
  DataFile* dataFile = reinterpret_cast<DataFile*>(0x1);
  EXPECT_EQ(Open(connection, "NoSuchTable", 1, false, &dataFile), 9);
  EXPECT_EQ(dataFile, nullptr);
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // message begins with the prefix.
  EXPECT_EQ(std::string(errorText_).rfind("ODBC error: ", 0), 0u);
  EXPECT_NE(std::strstr(errorText_, "NoSuchTable"), nullptr) << errorText_;
}

// Each part of a name goes into a 256-byte area (SQLColumns, the probe, the procedure call):
// a part of 255 characters opens; a longer one is refused with 7 and a message before any
// ODBC call, since cut it would name another table (here the one of its first 255
// characters, whose fields would be described) or send a probe of a cut name.
TEST_F(DataFileTest, NamesBeyondTheNameAreasAreRefused) {
  const std::string fits(255, 'N');
  testing::ScopedSqliteDataSource source(
      "TamarindLongNames", "CREATE TABLE \"" + fits + "\" (Id INTEGER, Label TEXT);");
  // The limit applies to each part, not to the whole text: "Proc(" with 255 characters and ")" is
  // 261 long and still opens. The owner case is refused in both rounds, since its 256-character
  // owner and the 258 characters as a whole are both above 255.
  struct Case {
    std::string name;
    int16_t kind;
    PhysResult result;
  } cases[] = {
      {fits, 1, 0},
      {fits + "N", 1, 7},
      {std::string(300, 'N'), 1, 7},
      {std::string(1100, 'N'), 1, 7},
      {std::string(256, 'O') + ".T", 1, 7},  // the owner part (the driver has owners)
      {"Proc(" + std::string(255, 'P') + ")", 2, 0},
      {"Proc(" + std::string(256, 'P') + ")", 2, 7},
  };
  // The first round has SQLColumns and the second has to probe; the refusals must be the same in
  // both.
  for (bool probing : {false, true}) {
    if (probing) UseProbingDriver();
    testing::PluginConnection connection(source.name());
    ASSERT_TRUE(connection.ok()) << connection.error();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.name.size()) + (probing ? " probing" : ""));
      // Reset for each case, so a message left by the previous one cannot satisfy the check below.
      std::strcpy(errorText_, "untouched");
      DataFile* dataFile = reinterpret_cast<DataFile*>(0x1);
      EXPECT_EQ(Open(connection, c.name.c_str(), c.kind, false, &dataFile), c.result)
          << errorText_;
      if (c.result != 0) {
        EXPECT_EQ(dataFile, nullptr);
        EXPECT_STREQ(errorText_,
                     "Name too long: a table, procedure, owner or qualifier name has at most "
                     "255 characters.");
        EXPECT_TRUE(layer::CallLog().empty());
        continue;
      }
      ASSERT_NE(dataFile, nullptr);
      // Only tables are described. Finding both columns of the created table proves that the
      // 255-character name arrived uncut.
      if (c.kind == 1) {
        DataFileInfo* info = nullptr;
        ASSERT_EQ(FetchDataFileInfo(dataFile, &info, errorText_), 0) << errorText_;
        ASSERT_EQ(info->fieldCount, 2);
        EXPECT_STREQ(info->fields[1].name, "Label");
        FreeDataFileInfo(&info);
      }
      CloseDataFile(&dataFile);
    }
  }
}

TEST_F(DataFileTest, StoredProcedureOnlyGetsAStatement) {
  testing::PluginConnection connection(testing::kSqliteDsn);
  ASSERT_TRUE(connection.ok());
  DataFile* dataFile = nullptr;
  ASSERT_EQ(Open(connection, "Proc(GetOrders)", 2, false, &dataFile), 0);
  EXPECT_TRUE(dataFile->statement.HoldsStatement());
  EXPECT_TRUE(DirectStatements().empty());
  // Counts cannot be negative, so a sum of 0 means that neither function was called.
  EXPECT_EQ(layer::CallCount("SQLPrepare") + layer::CallCount("SQLExecute"), 0);
  EXPECT_EQ(dataFile->fileKind, 2);
  CloseDataFile(&dataFile);

  ASSERT_EQ(Open(connection, "Proc(GetOrders)", 2, true, &dataFile), 0);
  EXPECT_FALSE(dataFile->statement.HoldsStatement());
  CloseDataFile(&dataFile);

  // A failed statement allocation gives 2, the same result as a failed memory allocation, and
  // writes no message: the buffer still has the text from SetUp.
  layer::FailNthCall("SQLAllocStmt", 1, SQL_ERROR);
  EXPECT_EQ(Open(connection, "Proc(GetOrders)", 2, false, &dataFile), 2);
  EXPECT_EQ(dataFile, nullptr);
  EXPECT_STREQ(errorText_, "untouched");
}

TEST_F(DataFileTest, HostOptionsGiveTimestampAsText) {
  testing::PluginConnection connection(testing::kSqliteDsn);
  ASSERT_TRUE(connection.ok());
  HostOptions options = {1, 0, 0};
  HostOptionsHolder holder;
  // Zeroing the whole holder leaves hostOptions as the only member with a value.
  std::memset(&holder, 0, sizeof holder);
  holder.hostOptions = &options;
  DataFile* dataFile = nullptr;
  hostRecord_ = &holder;
  ASSERT_EQ(Open(connection, "Customers", 1, false, &dataFile), 0);
  EXPECT_EQ(dataFile->timestampAsText, 1);
  CloseDataFile(&dataFile);
  // A holder without options behaves like no holder at all: timestamps are not given as text.
  holder.hostOptions = nullptr;
  ASSERT_EQ(Open(connection, "Customers", 1, false, &dataFile), 0);
  EXPECT_EQ(dataFile->timestampAsText, 0);
  CloseDataFile(&dataFile);
}

TEST_F(DataFileTest, CloseDropsOnlyTheFirstDataFilesStatement) {
  UseProbingDriver();
  testing::PluginConnection connection(testing::kSqliteDsn);
  ASSERT_TRUE(connection.ok());
  DataFile* first = nullptr;
  DataFile* second = nullptr;
  ASSERT_EQ(Open(connection, "Customers", 1, false, &first), 0);
  ASSERT_EQ(Open(connection, "Customers", 1, true, &second), 0);
  // The second data file was opened with its statement released, so borrowing replaces no
  // statement of its own.
  second->statement.BorrowFrom(first->statement);  // as a query shares its statement
  // A newly opened data file has isFirstInQuery at 1, so the mark is cleared by hand to make this
  // one a later member of the query.
  second->isFirstInQuery = 0;
  int statements = layer::OutstandingHandles().statements;
  CloseDataFile(&second);
  EXPECT_EQ(layer::OutstandingHandles().statements, statements);
  CloseDataFile(&first);
  EXPECT_EQ(layer::OutstandingHandles().statements, statements - 1);
  CloseDataFile(&first);  // a null data file is ignored
}

TEST_F(DataFileTest, EveryAllocationFailureGivesTwoAndLeavesNothing) {
  // One active statement makes the open keep its probe text too, so the failures also cover that
  // path.
  UseProbingDriver(1);
  testing::PluginConnection connection(testing::kSqliteDsn);
  ASSERT_TRUE(connection.ok());
  // Read after connecting, because the connection holds handles of its own.
  layer::HandleCounts base = layer::OutstandingHandles();
  for (int16_t kind : {1, 2}) {
    // Each round fails a later allocation until an open finishes without reaching the failure. If
    // an open made three allocations, rounds 1 to 3 would fail and round 4 would succeed and end
    // the loop.
    for (uint64_t n = 1;; ++n) {
      DataFile* dataFile = reinterpret_cast<DataFile*>(0x1);
      allocation::FailNth(n);
      PhysResult result = Open(connection, kind == 2 ? "Proc(x)" : "Customers", kind, false,
                               &dataFile);
      bool injected = allocation::InjectedFailureHappened();
      // Disarmed before anything else runs, so that the failure cannot hit the close or the test's
      // own code.
      allocation::FailNth(0);
      if (!injected) {
        ASSERT_EQ(result, 0);
        CloseDataFile(&dataFile);
        break;
      }
      EXPECT_EQ(result, 2) << "allocation " << n;
      EXPECT_EQ(dataFile, nullptr);
      EXPECT_EQ(layer::OutstandingHandles(), base) << "allocation " << n;
      // Stops the loop should the injected failure keep being reported without end.
      ASSERT_LT(n, 50u);
    }
  }
}

}  // namespace
}  // namespace tamarind
