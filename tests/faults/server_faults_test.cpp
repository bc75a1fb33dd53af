// Servers killed (SIGKILL) under running reports: at log-on, while a query executes, while its
// rows are read and while memo values are spooled (with each driver's default settings and
// streaming), and between two reports on one connection. Every export answers a result code
// the host knows, with an "ODBC error: " message where it reads one; a read that ends without
// a failure has delivered every row; after the reading is ended and the connection logged off,
// no ODBC handle, plug-in memory block or spool file is left; and once the server is back, a new
// log-on runs a whole report.
//
// The servers are the tests' own (OwnServers), so the other tests keep theirs. One process runs
// all of these tests (they share the servers); each kill is placed by the ODBC layer, just
// before the n-th call of a function, or, for a query that is executing, once the server shows
// the query running.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "faults/own_servers.h"
#include "support/memory.h"
#include "support/odbc_environment.h"
#include "support/odbc_interposer.h"
#include "support/plugin_scope.h"
#include "support/raw_connection.h"
#include "support/report_flow.h"
#include "support/temp_dir.h"
#include "tamarind/host_records.h"

namespace tamarind::testing {
namespace {

namespace layer = odbc;

constexpr long kManyRows = 4000;
constexpr int kNoteLength = 1500;  // two 1 KB pieces per memo value

// The tables of the reports: "Many" (4000 rows, each with a 1.5 KB memo) and "Slow" (a view
// whose query takes half a minute). PostgreSQL folds unquoted names, so they are quoted.
const char kPostgresObjects[] =
    "CREATE TABLE \"Many\" (\"Id\" INTEGER PRIMARY KEY, \"Label\" VARCHAR(40), \"Note\" TEXT);\n"
    "INSERT INTO \"Many\" SELECT i, 'row ' || i, repeat('n', 1500) FROM generate_series(1, 4000) i;\n"
    "CREATE VIEW \"Slow\" AS SELECT c.\"CustomerId\", c.\"Name\" FROM \"Customers\" c, "
    "(SELECT 1 AS x FROM pg_sleep(30)) s;\n";
const char kMariaDbObjects[] =
    "CREATE TABLE Many (Id INTEGER PRIMARY KEY, Label VARCHAR(40), Note TEXT);\n"
    "INSERT INTO Many SELECT seq, CONCAT('row ', seq), REPEAT('n', 1500) FROM seq_1_to_4000;\n"
    "CREATE VIEW Slow AS SELECT CustomerId, Name FROM Customers WHERE SLEEP(8) = 0;\n";

// How the server shows that the query on "Slow" runs (a count of such sessions).
std::string RunningSlowQuery(Server server) {
  return server == Server::kPostgres
             ? "SELECT COUNT(*) FROM pg_stat_activity WHERE state = 'active' AND "
               "query LIKE '%Slow%' AND pid <> pg_backend_pid()"
             : "SELECT COUNT(*) FROM information_schema.processlist WHERE info LIKE '%Slow%' "
               "AND id <> CONNECTION_ID()";
}

PluginExports LinkedExports() {
  PluginExports exports;
#define TAMARIND_LINK_EXPORT(name, slots, params) exports.name = &::name;
  TAMARIND_HOST_EXPORTS(TAMARIND_LINK_EXPORT)
#undef TAMARIND_LINK_EXPORT
  return exports;
}

std::string Problems(const ReportFlow& flow) {
  std::string text;
  for (const std::string& problem : flow.problems()) text += "\n  " + problem;
  return text;
}

struct FaultCase {
  Server server;
  bool streaming;
};

std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info) {
  return std::string(ServerLabel(info.param.server)) + (info.param.streaming ? "Streaming" : "");
}

class ServerFaultTest : public ::testing::TestWithParam<FaultCase> {
 public:
  static void SetUpTestSuite() {
    if (!ServersRequested()) return;
    if (geteuid() != 0) return;
    servers_ = new OwnServers();
    objectsMade_ = servers_->ok() && servers_->Run(Server::kPostgres, kPostgresObjects) &&
                   servers_->Run(Server::kMariaDb, kMariaDbObjects);
  }
  static void TearDownTestSuite() {
    delete servers_;
    servers_ = nullptr;
  }

 protected:
  void SetUp() override {
    if (!ServersRequested()) {
      GTEST_SKIP() << "no server faults: run scripts/test, which asks for the server tests";
    }
    if (geteuid() != 0) {
      GTEST_SKIP() << "no server faults: starting servers of their own needs root";
    }
    ASSERT_NE(servers_, nullptr);
    ASSERT_TRUE(servers_->ok()) << servers_->problem();
    ASSERT_TRUE(objectsMade_) << servers_->problem();
    // A killed server that an earlier test left down comes back first.
    ASSERT_TRUE(servers_->Resume()) << servers_->problem();
    // One report first: the driver's one-time allocations and handles must not count.
    {
      ReportFlow warm(exports_, Target("Customers"));
      ASSERT_TRUE(warm.Run()) << warm.lastFailedExport() << ": " << warm.lastMessage()
                              << Problems(warm);
    }
    live_ = allocation::LiveBlocks();
    handles_ = layer::OutstandingHandles();
  }

  void TearDown() override { layer::Reset(); }

  Server server() const { return GetParam().server; }

  ReportTarget Target(const std::string& table) const {
    return {servers_->DataSource(server(), GetParam().streaming), servers_->user(),
            servers_->password(), table};
  }

  void Kill() { ASSERT_TRUE(servers_->Kill(server())) << ServerLabel(server()) << " still runs"; }

  // The answer to the fault, into the test's record (scripts/reliability reports it).
  void RecordAnswer(const ReportFlow& flow) {
    RecordProperty("answer", flow.lastFailedExport() + " " + std::to_string(flow.lastFailure()) +
                                 " " + flow.lastMessage());
    RecordProperty("rows", static_cast<int>(flow.rowsRead()));
  }

  // After the host's cleanup: nothing left; then, with the server back, a whole report runs.
  void ExpectReleasedAndAWorkingLogOn(const ReportFlow& flow) {
    EXPECT_TRUE(flow.problems().empty()) << Problems(flow);
    EXPECT_EQ(allocation::LiveBlocks(), live_);
    EXPECT_EQ(layer::OutstandingHandles(), handles_);
    EXPECT_TRUE(FilesWithPrefix(tmp_.path(), "memo").empty());
    layer::Reset();
    ASSERT_TRUE(servers_->Resume()) << servers_->problem();
    ReportFlow again(exports_, Target("Customers"));
    EXPECT_TRUE(again.Run()) << again.lastFailedExport() << ": " << again.lastMessage()
                             << Problems(again);
    EXPECT_EQ(again.rowsRead(), 4);
  }

  // A read that ends without a failure has delivered every row with its memo; one that fails
  // answers 9 with the driver's message.
  void ExpectCompleteOrReported(const ReportFlow& flow, bool ended) {
    if (ended) {
      EXPECT_EQ(flow.rowsRead(), kManyRows) << "the reading ended early without a failure";
      EXPECT_EQ(flow.memosFetched(), kManyRows);
      EXPECT_EQ(flow.memoBytes(), kManyRows * kNoteLength);
    } else {
      EXPECT_EQ(flow.lastFailedExport(), "SQLReadNextRecurringRecord");
      EXPECT_EQ(flow.lastFailure(), 9) << flow.lastMessage();
      EXPECT_EQ(flow.lastMessage().find("Error code unavailable"), std::string::npos)
          << flow.lastMessage();
      EXPECT_LT(flow.rowsRead(), kManyRows);
    }
  }

  static OwnServers* servers_;
  static bool objectsMade_;
  PluginExports exports_ = LinkedExports();
  BuiltInPluginScope plugin_;
  layer::ScopedOdbcLayer layer_;
  TempDir windir_;
  TempDir tmp_;
  ScopedEnv windirEnv_{"TAMARIND_WINDIR", windir_.path()};
  ScopedEnv tmpEnv_{"TMPDIR", tmp_.path()};
  int64_t live_ = 0;
  layer::HandleCounts handles_;
};

OwnServers* ServerFaultTest::servers_ = nullptr;
bool ServerFaultTest::objectsMade_ = false;

// Killed after the connect, while log-on reads the driver's types (psqlODBC answers that from
// a table of its own, so its log-on succeeds and the next call fails); then logging on to the
// stopped server is refused.
TEST_P(ServerFaultTest, KilledAtLogOn) {
  {
    ReportFlow flow(exports_, Target("Customers"));
    layer::BeforeNthCall("SQLGetTypeInfo", 1, [this] { Kill(); });
    EXPECT_FALSE(flow.Run());
    EXPECT_EQ(flow.lastFailure(), 9) << flow.lastFailedExport() << ": " << flow.lastMessage();
    EXPECT_TRUE(flow.problems().empty()) << Problems(flow);
    RecordAnswer(flow);
  }
  ReportFlow flow(exports_, Target("Customers"));
  EXPECT_FALSE(flow.LogOn());
  EXPECT_EQ(flow.lastFailure(), 12);  // SQLConnect with the host's password, refused
  ExpectReleasedAndAWorkingLogOn(flow);
}

TEST_P(ServerFaultTest, KilledWhileTheQueryExecutes) {
  ReportFlow flow(exports_, Target("Slow"));
  ASSERT_TRUE(flow.LogOn() && flow.Open()) << flow.lastMessage() << Problems(flow);
  // Watches the server from a connection of its own and kills it once the query runs.
  std::atomic<bool> killed{false};
  std::thread killer([this, &killed] {
    RawConnection watch("DSN=" + servers_->DataSource(server(), false) +
                        ";UID=" + servers_->user() + ";PWD=" + servers_->password());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (watch.connected() && std::chrono::steady_clock::now() < deadline) {
      std::vector<TextRow> rows;
      try {
        rows = watch.Query(RunningSlowQuery(server()));
      } catch (const std::exception&) {
        break;
      }
      if (!rows.empty() && rows[0][0] && *rows[0][0] != "0") {
        killed = servers_->Kill(server());
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  bool executed = flow.Execute();
  killer.join();
  EXPECT_TRUE(killed) << "the query was never seen running";
  EXPECT_FALSE(executed);
  EXPECT_EQ(flow.lastFailure(), 9) << flow.lastMessage();
  flow.Finish();
  RecordAnswer(flow);
  ExpectReleasedAndAWorkingLogOn(flow);
}

TEST_P(ServerFaultTest, KilledWhileRowsAreRead) {
  ReportFlow flow(exports_, Target("Many"));
  ASSERT_TRUE(flow.LogOn() && flow.Open() && flow.Execute())
      << flow.lastMessage() << Problems(flow);
  layer::BeforeNthCall("SQLFetch", 200, [this] { Kill(); });
  bool ended = flow.ReadAll();
  ExpectCompleteOrReported(flow, ended);
  // MariaDB Connector/ODBC 3.1.15 holds the whole result at execute even with NO_CACHE=1
  // (measured: 20,000 rows of 1.5 KB grow the client by 30 MB either way), so only psqlODBC's
  // streaming read runs into the dead server.
  if (GetParam().streaming && server() == Server::kPostgres) {
    EXPECT_FALSE(ended) << "a streaming read went on without its server";
  }
  flow.Finish();
  RecordAnswer(flow);
  ExpectReleasedAndAWorkingLogOn(flow);
}

TEST_P(ServerFaultTest, KilledWhileMemosAreSpooled) {
  ReportFlow flow(exports_, Target("Many"));
  ASSERT_TRUE(flow.LogOn() && flow.Open() && flow.Execute())
      << flow.lastMessage() << Problems(flow);
  // Each memo takes two SQLGetData pieces (the other columns one each, or none when they are
  // bound): the 403rd call reads a piece of a memo value, a hundred rows or more in.
  layer::BeforeNthCall("SQLGetData", 403, [this] { Kill(); });
  bool ended = flow.ReadAll();
  ExpectCompleteOrReported(flow, ended);
  flow.Term();
  EXPECT_TRUE(FilesWithPrefix(tmp_.path(), "memo").empty()) << "spool files after the reading";
  flow.Finish();
  RecordAnswer(flow);
  ExpectReleasedAndAWorkingLogOn(flow);
}

TEST_P(ServerFaultTest, KilledBetweenTwoReportsOnOneConnection) {
  ReportFlow flow(exports_, Target("Customers"));
  ASSERT_TRUE(flow.LogOn() && flow.Open() && flow.Execute() && flow.ReadAll())
      << flow.lastMessage() << Problems(flow);
  EXPECT_EQ(flow.rowsRead(), 4);
  flow.Close();
  Kill();
  ASSERT_TRUE(servers_->Resume()) << servers_->problem();
  // The connection did not survive its server: the second report fails with a message.
  EXPECT_FALSE(flow.RunAnotherReport());
  EXPECT_EQ(flow.lastFailure(), 9) << flow.lastFailedExport() << ": " << flow.lastMessage();
  flow.Finish();
  RecordAnswer(flow);
  ExpectReleasedAndAWorkingLogOn(flow);
}

// A server that stops answering (SIGSTOP) holds a log-on no longer than the profile's
// "LogOnTimeout" where the driver honours SQL_LOGIN_TIMEOUT: psqlODBC does. MariaDB
// Connector/ODBC 3.1.15 does not (its data source's CONN_TIMEOUT does; see the README).
TEST_P(ServerFaultTest, AStoppedServerHoldsALogOnForTheLogOnTimeout) {
  if (server() != Server::kPostgres || GetParam().streaming) {
    GTEST_SKIP() << "measured on psqlODBC only: MariaDB Connector/ODBC 3.1.15 ignores "
                    "SQL_LOGIN_TIMEOUT, and streaming does not change a log-on";
  }
  windir_.Write("vellum.ini", "[Tamarind Reports]\nLogOnTimeout=1\n");
  servers_->Stop(server(), true);
  // Should the log-on wait for ever after all, the server goes on after 20 s.
  std::atomic<bool> done{false};
  std::thread watchdog([this, &done] {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    servers_->Stop(server(), false);
  });
  auto start = std::chrono::steady_clock::now();
  ReportFlow flow(exports_, Target("Customers"));
  bool loggedOn = flow.LogOn();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  done = true;
  watchdog.join();
  RecordProperty("seconds", std::to_string(seconds));
  EXPECT_FALSE(loggedOn);
  EXPECT_EQ(flow.lastFailure(), 12);  // SQLConnect with the host's password, refused
  EXPECT_LT(seconds, 15.0) << "the log-on waited for the server";
  RecordAnswer(flow);
  ExpectReleasedAndAWorkingLogOn(flow);
}

// The profile's "QueryTimeout" ends a query that runs too long, where the driver honours
// SQL_QUERY_TIMEOUT: psqlODBC has the server cancel it (57014). MariaDB Connector/ODBC 3.1.15
// refuses the option.
TEST_P(ServerFaultTest, TheQueryTimeoutEndsASlowQuery) {
  if (server() != Server::kPostgres) {
    GTEST_SKIP() << "MariaDB Connector/ODBC 3.1.15 refuses SQL_QUERY_TIMEOUT (01S02)";
  }
  windir_.Write("vellum.ini", "[Tamarind Reports]\nQueryTimeout=1\n");
  ReportFlow flow(exports_, Target("Slow"));
  ASSERT_TRUE(flow.LogOn() && flow.Open()) << flow.lastMessage() << Problems(flow);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(flow.Execute());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("seconds", std::to_string(seconds));
  EXPECT_EQ(flow.lastFailure(), 9);
  EXPECT_NE(flow.lastMessage().find("statement timeout"), std::string::npos) << flow.lastMessage();
  EXPECT_LT(seconds, 15.0);
  flow.Finish();
  RecordAnswer(flow);
  ExpectReleasedAndAWorkingLogOn(flow);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerFaultTest,
                         ::testing::Values(FaultCase{Server::kPostgres, false},
                                           FaultCase{Server::kPostgres, true},
                                           FaultCase{Server::kMariaDb, false},
                                           FaultCase{Server::kMariaDb, true}),
                         CaseName);

}  // namespace
}  // namespace tamarind::testing
