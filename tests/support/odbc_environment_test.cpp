// The private ODBC configuration: only its data sources are seen, its drivers and databases
// work, and data sources added by a test are visible at once and gone afterwards.
#include "support/odbc_environment.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/raw_connection.h"
#include "support/temp_dir.h"

// POSIX leaves this declaration to the program. It has to stand outside the namespaces, or it
// would declare a different variable.
extern char** environ;

namespace tamarind::testing {
namespace {

using Listing = std::vector<std::pair<std::string, std::string>>;  // name, description

// Starts with SQL_FETCH_FIRST on every call, so one handle can be listed again and shows the data
// sources as they are then.
Listing ListDataSources(SQLHENV environment) {
  Listing listing;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[256];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLRETURN rc = SQLDataSources(environment, direction, name, sizeof(name), &nameLength,
                                  description, sizeof(description), &descriptionLength);
    if (rc == SQL_NO_DATA_FOUND) break;
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << "SQLDataSources returned " << rc;
    // EXPECT_TRUE records the failure but carries on, so without this break a lasting error would
    // loop forever.
    if (!SQL_SUCCEEDED(rc)) break;
    listing.emplace_back(reinterpret_cast<char*>(name), reinterpret_cast<char*>(description));
    direction = SQL_FETCH_NEXT;
  }
  // Sorted here and in ExpectedListing(), so the comparison does not depend on the order in which
  // the driver manager lists the sources.
  std::sort(listing.begin(), listing.end());
  return listing;
}

// Taken from the live configuration rather than a fixed list, so it also covers the server data
// sources when they are configured.
Listing ExpectedListing() {
  Listing listing;
  for (const OdbcDataSource& source : TestOdbc().dataSources()) {
    listing.emplace_back(source.name, source.driver);
  }
  std::sort(listing.begin(), listing.end());
  return listing;
}

// Owns an environment handle for one scope. SQLAllocEnv is the ODBC 2 call, which needs no version
// attribute set before the handle is used. The constructor uses EXPECT because ASSERT contains a
// return statement that a constructor does not allow.
class EnvironmentHandle {
 public:
  EnvironmentHandle() { EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocEnv(&handle_))); }
  ~EnvironmentHandle() { SQLFreeEnv(handle_); }
  EnvironmentHandle(const EnvironmentHandle&) = delete;
  EnvironmentHandle& operator=(const EnvironmentHandle&) = delete;
  SQLHENV get() const { return handle_; }

 private:
  SQLHENV handle_ = SQL_NULL_HENV;
};

TEST(OdbcEnvironment, ListsExactlyThePrivateDataSources) {
  const OdbcTestConfig& config = TestOdbc();
  EXPECT_EQ(std::string(getenv("ODBCSYSINI")), config.directory());
  EXPECT_EQ(std::string(getenv("ODBCINI")), config.odbcIni());
  EnvironmentHandle environment;
  Listing expected = ExpectedListing();
  // The three SQLite sources are there in every run. The check also keeps two empty lists from
  // passing as equal.
  ASSERT_GE(expected.size(), 3u);
  EXPECT_EQ(ListDataSources(environment.get()), expected);
}

// The user's and the system's ODBC files must not reach the tests: the same check in a child
// process whose HOME has a .odbc.ini and whose ODBCINI / ODBCSYSINI name other files before the
// test environment sets them.
TEST(OdbcEnvironment, OutsideOdbcFilesDoNotLeakIn) {
  TempDir outside;
  const std::string leaked = "[LeakedDsn]\nDriver=SQLite3\nDatabase=/tmp/leaked.db\n";
  outside.Write(".odbc.ini", leaked);
  outside.Write("odbc.ini", leaked);
  // A driver path that does not exist: if the child took SQLite3 from this file, its connection
  // would fail.
  outside.Write("odbcinst.ini", "[SQLite3]\nDriver=/nonexistent/libsqlite3odbc.so\n");
  std::string output = outside.File("child-output.txt");

  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string variable = *entry;
    std::string name = variable.substr(0, variable.find('='));
    // The ODBC variables of this process already name the private files and would hide a leak, so
    // they are dropped and outside ones are put in below. ODBCINSTINI stays unset. GTEST_ settings
    // such as sharding or an output file could keep the two tests from running in the child or
    // overwrite this run's report.
    if (name == "HOME" || name == "ODBCINI" || name == "ODBCSYSINI" || name == "ODBCINSTINI" ||
        name.rfind("GTEST_", 0) == 0) {
      continue;
    }
    variables.push_back(variable);
  }
  variables.push_back("HOME=" + outside.path());
  variables.push_back("ODBCINI=" + outside.File("odbc.ini"));
  variables.push_back("ODBCSYSINI=" + outside.path());
  std::vector<char*> childEnvironment;
  // The pointers refer to the strings in `variables`, which must not change from here until the
  // spawn.
  for (std::string& variable : variables) childEnvironment.push_back(variable.data());
  childEnvironment.push_back(nullptr);

  std::string self = "/proc/self/exe";
  // Names two other tests and not this one, which would otherwise start a child of its own without
  // end.
  std::string filter =
      "--gtest_filter=OdbcEnvironment.ListsExactlyThePrivateDataSources:"
      "OdbcEnvironment.SqliteDriverComesFromThePrivateDriverFile";
  char* arguments[] = {self.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Order matters: descriptor 1 is opened on the file first and then copied to 2, so that both
  // streams of the child land in the file.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = 0;
  int spawned =
      posix_spawn(&child, self.c_str(), &actions, nullptr, arguments, childEnvironment.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself and does not report through errno.
  ASSERT_EQ(spawned, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Exit status 0 means that the tests selected in the child passed. WIFEXITED comes first because
  // a child killed by a signal has no exit status; the child's output explains a failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
}

TEST(OdbcEnvironment, SqliteDriverComesFromThePrivateDriverFile) {
  const OdbcTestConfig& config = TestOdbc();
  ASSERT_TRUE(config.HasDriver(kSqliteDriver));
  for (const OdbcDriver& driver : config.drivers()) EXPECT_TRUE(FileExists(driver.path));
  // No data source involved: the driver name is looked up in odbcinst.ini alone.
  RawConnection connection(std::string("DRIVER={") + kSqliteDriver +
                           "};Database=" + config.DatabasePath(kSqliteDsn));
  ASSERT_TRUE(connection.connected()) << connection.error();
  // Reaching the four fixture customers shows that the library named in the private file really
  // loads and works. Query() gives values as text, hence "4".
  EXPECT_EQ(connection.Query("SELECT COUNT(*) FROM Customers"),
            std::vector<TextRow>{{std::string("4")}});
}

TEST(OdbcEnvironment, FixtureDatabaseHoldsWhatItsHeaderDescribes) {
  RawConnection connection(std::string("DSN=") + kSqliteDsn);
  ASSERT_TRUE(connection.connected()) << connection.error();
  EXPECT_EQ(connection.Query("SELECT Name, City FROM Customers ORDER BY CustomerId"),
            (std::vector<TextRow>{{std::string("Alder & Co"), std::string("Leeds")},
                                  {std::string("Birch Ltd"), std::string("York")},
                                  {std::string("Cedar plc"), std::nullopt},
                                  {std::string("Dogwood's"), std::string("Leeds")}}));
  std::vector<TextRow> notes = connection.Query("SELECT Note FROM \"Order Lines\" ORDER BY LineId");
  ASSERT_EQ(notes.size(), 4u);
  std::string pattern;
  // Builds 300 times 10 characters, 3000 in all, the long note of the second line.
  for (int i = 0; i < 300; ++i) pattern += "0123456789";
  EXPECT_EQ(notes[1][0], pattern);  // read in several pieces
  // NULL and the empty string have to stay apart: the third note is nullopt, the fourth an empty
  // string.
  EXPECT_EQ(notes[2][0], std::nullopt);
  EXPECT_EQ(notes[3][0], std::string());
  // SQLite does the measuring and the hex conversion, so the picture is checked without fetching
  // binary data. Two bytes give four hex digits.
  std::vector<TextRow> picture = connection.Query(
      "SELECT length(Picture), hex(substr(Picture, 1, 2)) "
      "FROM \"Order Lines\" WHERE LineId = 1");
  EXPECT_EQ(picture, (std::vector<TextRow>{{std::string("58"), std::string("424D")}}));
  // Customers 1 and 4 are the two rows with Leeds in the list above.
  EXPECT_EQ(connection.Query("SELECT CustomerId FROM \"Leeds Customers\" ORDER BY 1"),
            (std::vector<TextRow>{{std::string("1")}, {std::string("4")}}));
  EXPECT_TRUE(connection.Query("SELECT * FROM EmptyTable").empty());
}

TEST(OdbcEnvironment, EmptyDatabaseConnectsAndMissingOneDoesNot) {
  RawConnection empty(std::string("DSN=") + kSqliteEmptyDsn);
  ASSERT_TRUE(empty.connected()) << empty.error();
  // sqlite_master has a row for each table, index, view and trigger, so 0 means that the database
  // holds none of them.
  EXPECT_EQ(empty.Query("SELECT COUNT(*) FROM sqlite_master"),
            std::vector<TextRow>{{std::string("0")}});

  RawConnection missing(std::string("DSN=") + kSqliteMissingDsn);
  EXPECT_FALSE(missing.connected());
  EXPECT_FALSE(missing.error().empty());
  // The failed attempt must not have created the file either.
  EXPECT_FALSE(FileExists(TestOdbc().DatabasePath(kSqliteMissingDsn)));
}

TEST(OdbcEnvironment, ScopedDataSourceIsSeenAtOnceAndRemovedAfterwards) {
  EnvironmentHandle environment;  // allocated before the data source exists
  std::string path;
  {
    ScopedSqliteDataSource source("TamarindScoped",
                                  "CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (7);");
    // Copied, because the path is needed after `source` is gone.
    path = source.databasePath();
    Listing listed = ListDataSources(environment.get());
    EXPECT_NE(std::find(listed.begin(), listed.end(),
                        std::make_pair(std::string("TamarindScoped"), std::string(kSqliteDriver))),
              listed.end());
    // Declared after `source` and so destroyed before it: the connection is closed by the time the
    // database file is deleted.
    RawConnection connection("DSN=TamarindScoped");
    ASSERT_TRUE(connection.connected()) << connection.error();
    EXPECT_EQ(connection.Query("SELECT A FROM T"), std::vector<TextRow>{{std::string("7")}});
  }
  // The handle is the one from before the source existed, so this also shows that it does not hold
  // on to an old listing.
  EXPECT_EQ(ListDataSources(environment.get()), ExpectedListing());
  EXPECT_EQ(TestOdbc().FindDataSource("TamarindScoped"), nullptr);
  EXPECT_FALSE(FileExists(path));
}

// The first statement is valid and the second names a table that does not exist, so the script
// fails halfway. Finding that table's name in the exception shows that SQLite's own text got
// through. No data source is added for broken.db, so the listings of the other tests stay the
// same.
TEST(OdbcEnvironment, FailingDatabaseScriptThrowsWithSqliteMessage) {
  try {
    TestOdbc().CreateSqliteDatabase("broken.db",
                                    "CREATE TABLE T (A); INSERT INTO Nowhere VALUES (1);");
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("Nowhere"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace tamarind::testing
