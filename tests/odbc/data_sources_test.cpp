// The data-source list: every data source of the private configuration, with the prefix,
// bounded by the host's array, filtered both ways.
#include "odbc/data_sources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/memory.h"
#include "support/odbc_environment.h"
#include "support/odbc_interposer.h"
#include "support/plugin_scope.h"

namespace tamarind {
namespace {

namespace layer = testing::odbc;

class DataSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four more data sources whose names test the filter in both directions.
    for (const char* name : {"Sales", "Sales1997", "Sal", "sales"}) {
      testing::TestOdbc().AddDataSource(
          {name, testing::kSqliteDriver, {{"Database", "/nonexistent/x.db"}}});
    }
    live_ = allocation::LiveBlocks();
    handles_ = layer::OutstandingHandles();
  }
  void TearDown() override {
    for (const char* name : {"Sales", "Sales1997", "Sal", "sales"}) {
      testing::TestOdbc().RemoveDataSource(name);
    }
    EXPECT_EQ(allocation::LiveBlocks(), live_);
    EXPECT_EQ(layer::OutstandingHandles(), handles_);
  }

  // Fetches into an array of `capacity` slots (plus guard slots) and frees again.
  std::vector<std::string> Fetch(uint16_t capacity, const char* filter, PhysResult* result = nullptr) {
    std::vector<char*> names(capacity + 2, reinterpret_cast<char*>(0x1));
    uint16_t count = 999;
    PhysResult r = FetchDatabaseNames(names.data(), capacity, &count, filter);
    if (result != nullptr) *result = r;
    EXPECT_LE(count, capacity);
    std::vector<std::string> listed;
    for (uint16_t i = 0; i < count; ++i) listed.push_back(names[i]);
    for (size_t i = count; i < names.size(); ++i) {
      EXPECT_EQ(names[i], reinterpret_cast<char*>(0x1)) << "slot " << i << " written";
    }
    FreeDatabaseNames(names.data(), count);
    for (uint16_t i = 0; i < count; ++i) EXPECT_EQ(names[i], nullptr);
    return listed;
  }

  std::vector<std::string> AllNames() {
    std::vector<std::string> names;
    for (const std::string& name : testing::TestOdbc().DataSourceNames()) {
      names.push_back("ODBC - " + name);
    }
    return names;
  }

  testing::BuiltInPluginScope plugin_;
  layer::ScopedOdbcLayer layer_;
  int64_t live_ = 0;
  layer::HandleCounts handles_;
};

TEST_F(DataSourcesTest, ListsThePrivateDataSourcesInTheDriverManagersOrder) {
  PhysResult result = -1;
  EXPECT_EQ(Fetch(100, nullptr, &result), AllNames());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Fetch(100, ""), AllNames());  // an empty filter keeps every data source
}

TEST_F(DataSourcesTest, MaxCountBoundsTheList) {
  std::vector<std::string> all = AllNames();
  ASSERT_GE(all.size(), 3u);
  EXPECT_TRUE(Fetch(0, nullptr).empty());
  EXPECT_EQ(Fetch(2, nullptr), std::vector<std::string>(all.begin(), all.begin() + 2));
}

TEST_F(DataSourcesTest, FilterKeepsNamesContainingOrContainedInIt) {
  EXPECT_EQ(Fetch(100, "Sales"),
            (std::vector<std::string>{"ODBC - Sales", "ODBC - Sales1997", "ODBC - Sal"}));
}

TEST_F(DataSourcesTest, WaitCursorIsRestored) {
  HCURSOR before = platform::GetCursor();
  Fetch(100, nullptr);
  EXPECT_EQ(platform::GetCursor(), before);
}

TEST_F(DataSourcesTest, FailuresAreTwoOrAShorterList) {
  // No environment.
  layer::FailNthCall("SQLAllocEnv", 1, SQL_ERROR);
  PhysResult result = -1;
  EXPECT_TRUE(Fetch(100, nullptr, &result).empty());
  EXPECT_EQ(result, 2);
  // The enumeration fails after the first entry: not an error, just a shorter list.
  layer::FailNthCall("SQLDataSources", 2, SQL_ERROR);
  EXPECT_EQ(Fetch(100, nullptr, &result).size(), 1u);
  EXPECT_EQ(result, 0);
  // A string cannot be allocated: 2, with the entries made so far kept.
  allocation::FailNth(2);
  std::vector<std::string> kept = Fetch(100, nullptr, &result);
  allocation::FailNth(0);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(kept.size(), 1u);
}

}  // namespace
}  // namespace tamarind
