// The private ODBC configuration of the test executables.
//
// Every executable that links tamarind_test_support gets a GoogleTest global environment
// (odbc_environment_registration.cpp) that, before the first test, creates a temporary
// directory with
//   odbcinst.ini  the i386 drivers found on disk, by absolute path: SQLite3, PostgreSQL ANSI,
//                 MariaDB (see the constants below);
//   odbc.ini      the test data sources: TamarindSQLite (the fixture database described in
//                 fixture_database.h), TamarindSQLiteEmpty (a database without tables) and
//                 TamarindSQLiteMissing (a database in a directory that does not exist, so
//                 connecting fails); with $TAMARIND_SERVERS naming the env file that
//                 scripts/servers writes, also TamarindPostgres and TamarindMariaDB, the
//                 throwaway servers' databases (see "Server data sources" below);
// and points the driver manager at them: ODBCSYSINI = the directory, ODBCINSTINI =
// odbcinst.ini, ODBCINI = the odbc.ini path. The directory goes when the process ends. Child
// processes (the reference host in end-to-end tests) inherit the variables.
//
// How unixODBC 2.3.11 treats these (measured here):
//   - The variables are read when the driver manager looks something up, not at load time, so
//     they only have to be set before the first ODBC call; the environment does that before
//     the first test. Code that calls ODBC outside a test (static initialisers) must call
//     TestOdbc() first.
//   - odbc.ini and odbcinst.ini are read again at each lookup: a data source added with
//     AddDataSource is listed and can be connected to at once, even on an environment handle
//     allocated before.
//   - With ODBCINI set, $HOME/.odbc.ini is not read, and /etc/odbc.ini and /etc/odbcinst.ini are
//     not read with ODBCSYSINI set. ODBCINI naming the system odbc.ini lists each data source
//     once. $HOME/.odbcinst.ini is still read for drivers (its entries appear in SQLDrivers),
//     but a driver name defined in our odbcinst.ini takes precedence, and our data sources name
//     only those.
//   - The drivers are marked DontDLClose=1, so the driver manager keeps them loaded after the
//     last disconnect and LeakSanitizer can name them in its reports (lsan.supp).
//
// Server data sources. scripts/test starts a PostgreSQL and a MariaDB server (scripts/servers)
// and exports TAMARIND_SERVERS=<dir>/servers.env, a file of KEY='value' lines. The data
// sources name the server and the database only; no user or password is stored in odbc.ini, the
// tests give them (PostgresAccess(), MariaDbAccess()). What the drivers need (measured with
// psqlODBC 13.02 and MariaDB Connector/ODBC 3.1.15):
//   TamarindPostgres  Driver=PostgreSQL ANSI, Servername=<socket directory>, Port=<port>,
//                     Database=<name>. psqlODBC hands Servername to libpq as its host, and a
//                     host that starts with '/' is a socket directory (Servername=127.0.0.1
//                     reaches the same server over TCP); Port picks the socket file
//                     .s.PGSQL.<port> as well. No Protocol key is needed. User and password go
//                     in Username and Password, which the tests leave out.
//   TamarindMariaDB   Driver=MariaDB, SOCKET=<socket file>, DATABASE=<name>; without a socket
//                     SERVER=127.0.0.1 and PORT=<port>. User and password would be UID and PWD.
// A test that needs a variant, e.g. with the password stored, copies the attributes of
// FindDataSource(name) into a data source of its own.
//
// Server tests: when $TAMARIND_SERVERS is set, a server that cannot be configured or reached is
// a failure; when it is not (ctest run by hand), TAMARIND_REQUIRE_SERVER skips the test.
#ifndef TAMARIND_TESTS_SUPPORT_ODBC_ENVIRONMENT_H_
#define TAMARIND_TESTS_SUPPORT_ODBC_ENVIRONMENT_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace tamarind::testing {

// Whether this run reads rows one by one with SQLGetData (the suites' "SQLGetData." run)
// rather than in blocks of bound columns.
bool ReadsRowByRow();

inline constexpr char kSqliteDsn[] = "TamarindSQLite";
inline constexpr char kSqliteEmptyDsn[] = "TamarindSQLiteEmpty";
inline constexpr char kSqliteMissingDsn[] = "TamarindSQLiteMissing";

inline constexpr char kPostgresDsn[] = "TamarindPostgres";
inline constexpr char kMariaDbDsn[] = "TamarindMariaDB";

inline constexpr char kSqliteDriver[] = "SQLite3";
inline constexpr char kPostgresDriver[] = "PostgreSQL ANSI";
inline constexpr char kMariaDbDriver[] = "MariaDB";

struct OdbcDriver {
  std::string name;  // the section name in odbcinst.ini
  std::string path;  // absolute path of the driver library
};

// One section of odbc.ini. The driver manager lists a data source with its driver name as
// the description.
struct OdbcDataSource {
  std::string name;
  std::string driver;                                           // a name from odbcinst.ini
  std::vector<std::pair<std::string, std::string>> attributes;  // e.g. {"Database", path}
};

// The log-on of one server data source.
struct ServerAccess {
  std::string dataSource;  // kPostgresDsn or kMariaDbDsn
  std::string user;
  std::string password;  // made anew by every start of the servers
  std::string database;
};

class OdbcTestConfig {
 public:
  OdbcTestConfig();  // writes the files and sets the variables (see above)
  OdbcTestConfig(const OdbcTestConfig&) = delete;
  OdbcTestConfig& operator=(const OdbcTestConfig&) = delete;

  const std::string& directory() const { return directory_.path(); }  // ODBCSYSINI
  const std::string& odbcIni() const { return odbcIni_; }             // ODBCINI
  const std::string& odbcinstIni() const { return odbcinstIni_; }

  const std::vector<OdbcDriver>& drivers() const { return drivers_; }
  bool HasDriver(std::string_view name) const;

  const std::vector<OdbcDataSource>& dataSources() const { return dataSources_; }
  std::vector<std::string> DataSourceNames() const;
  const OdbcDataSource* FindDataSource(std::string_view name) const;
  // The value of the data source's attribute `key`, or "" when it has none.
  std::string Attribute(std::string_view dataSource, std::string_view key) const;
  std::string DatabasePath(std::string_view dataSource) const {
    return Attribute(dataSource, "Database");
  }

  // Creates the SQLite database `fileName` in the configuration directory from the SQL script
  // `sql` (a file that exists already is replaced) and returns its path. Throws
  // std::runtime_error with SQLite's message when the script fails.
  std::string CreateSqliteDatabase(const std::string& fileName, const std::string& sql);

  // The servers' log-ons; null when $TAMARIND_SERVERS is not set or its file is unusable.
  const ServerAccess* postgres() const { return postgres_ ? &*postgres_ : nullptr; }
  const ServerAccess* mariaDb() const { return mariaDb_ ? &*mariaDb_ : nullptr; }
  // Why the server data sources are missing although $TAMARIND_SERVERS is set ("" when they
  // are there, or when it is not set).
  const std::string& serversProblem() const { return serversProblem_; }

  // Adds `source` to odbc.ini, or replaces the one of the same name.
  void AddDataSource(OdbcDataSource source);
  void RemoveDataSource(std::string_view name);

 private:
  void WriteOdbcIni() const;
  void AddServerDataSources(const std::string& envFile);

  TempDir directory_;
  std::string odbcIni_;
  std::string odbcinstIni_;
  std::vector<OdbcDriver> drivers_;
  std::vector<OdbcDataSource> dataSources_;
  std::optional<ServerAccess> postgres_;
  std::optional<ServerAccess> mariaDb_;
  std::string serversProblem_;
};

// The process's configuration, created on first use. Not thread-safe to modify; tests change
// it from the main thread only.
OdbcTestConfig& TestOdbc();

// The servers' log-ons (TestOdbc().postgres() and .mariaDb()).
const ServerAccess* PostgresAccess();
const ServerAccess* MariaDbAccess();

// Whether $TAMARIND_SERVERS is set: the servers must then be there.
bool ServersRequested();
// The reason a server test cannot run: the configuration problem, or the advice to run
// scripts/test when no servers were requested.
std::string ServersUnavailableMessage();

// In a test body or SetUp: when `access` (a const ServerAccess*) is null, fails the test if the
// servers were requested and skips it otherwise, and returns from the function.
#define TAMARIND_REQUIRE_SERVER(access)                                 \
  do {                                                                  \
    if ((access) == nullptr) {                                          \
      if (::tamarind::testing::ServersRequested()) {                    \
        FAIL() << ::tamarind::testing::ServersUnavailableMessage();     \
      }                                                                 \
      GTEST_SKIP() << ::tamarind::testing::ServersUnavailableMessage(); \
    }                                                                   \
  } while (false)

// A data source with a new SQLite database of its own, made from `sql`, for one test; the data
// source and the database file are removed when the scope ends.
class ScopedSqliteDataSource {
 public:
  ScopedSqliteDataSource(std::string name, const std::string& sql,
                         std::vector<std::pair<std::string, std::string>> options = {});
  ~ScopedSqliteDataSource();
  ScopedSqliteDataSource(const ScopedSqliteDataSource&) = delete;
  ScopedSqliteDataSource& operator=(const ScopedSqliteDataSource&) = delete;

  const std::string& name() const { return name_; }
  const std::string& databasePath() const { return databasePath_; }

 private:
  std::string name_;
  std::string databasePath_;
};

}  // namespace tamarind::testing

#endif  // TAMARIND_TESTS_SUPPORT_ODBC_ENVIRONMENT_H_
