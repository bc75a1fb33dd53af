// tamarind-soak: whole report runs in one process, as a host that stays up all day runs them.
// The plug-in is loaded by file name, as the host loads it; each run logs on, lists the tables,
// opens "Order Lines", fetches its field and index information, executes the query, reads every
// row and fetches every memo value, ends the reading, closes the table and logs off. At the
// runs named below it prints the process's resident memory, its open file descriptors and the
// spool files in its temporary directory, with the rows and memo values read so far and the
// runs that failed.
//
//   tamarind-soak PLUGIN RUNS DRIVER...     DRIVER: sqlite, postgres, mariadb
//
// The ODBC configuration is the tests' own (SQLite fixture database; with TAMARIND_SERVERS the
// throwaway servers of scripts/servers). Output, one line per driver and checkpoint:
//   soak DRIVER run=N rss_kb=K fds=F spool_files=S rows=R memos=M failed_runs=X
// The exit status is 1 when a run failed or left anything (memory growth is for the reader).
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "plugin_library.h"
#include "support/odbc_environment.h"
#include "support/report_flow.h"
#include "support/temp_dir.h"

namespace tamarind::testing {
namespace {

long ResidentKilobytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
  }
  return count - 1;  // the directory stream's own
}

bool TargetFor(const std::string& driver, ReportTarget* target) {
  if (driver == "sqlite") {
    *target = {kSqliteDsn, "", "", "Order Lines"};
    return true;
  }
  const ServerAccess* access = driver == "postgres"  ? PostgresAccess()
                               : driver == "mariadb" ? MariaDbAccess()
                                                     : nullptr;
  if (access == nullptr) return false;
  *target = {access->dataSource, access->user, access->password, "Order Lines"};
  return true;
}

int Main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: tamarind-soak PLUGIN RUNS DRIVER...\n");
    return 2;
  }
  TempDir tmp;  // the spool files' directory
  ScopedEnv tmpEnv("TMPDIR", tmp.path());
  TempDir windir;
  ScopedEnv windirEnv("TAMARIND_WINDIR", windir.path());
  TestOdbc();

  host::PluginLibrary library(argv[1]);
  if (!library.Loaded()) {
    fprintf(stderr, "tamarind-soak: %s\n", library.Error().c_str());
    return 2;
  }
  PluginExports exports;
#define TAMARIND_SOAK_EXPORT(name, slots, params) exports.name = library.name;
  TAMARIND_HOST_EXPORTS(TAMARIND_SOAK_EXPORT)
#undef TAMARIND_SOAK_EXPORT
  long runs = std::strtol(argv[2], nullptr, 10);
  exports.SQLInitPhysicalDatabase(0);

  bool clean = true;
  for (int d = 3; d < argc; ++d) {
    std::string driver = argv[d];
    ReportTarget target;
    if (!TargetFor(driver, &target)) {
      fprintf(stderr, "tamarind-soak: no data source for %s (%s)\n", driver.c_str(),
              ServersUnavailableMessage().c_str());
      return 2;
    }
    long rows = 0, memos = 0, failed = 0;
    for (long run = 1; run <= runs; ++run) {
      ReportFlow flow(exports, target);
      if (!flow.Run() || !flow.problems().empty()) {
        ++failed;
        if (failed <= 3) {
          fprintf(stderr, "soak %s run %ld: %s %d %s%s\n", driver.c_str(), run,
                  flow.lastFailedExport().c_str(), static_cast<int>(flow.lastFailure()),
                  flow.lastMessage().c_str(),
                  flow.problems().empty() ? "" : flow.problems().front().c_str());
        }
      }
      rows += flow.rowsRead();
      memos += flow.memosFetched();
      if (run == 1 || run == 10 || run == 100 || run % 250 == 0 || run == runs) {
        size_t spool = FilesWithPrefix(tmp.path(), "memo").size();
        printf("soak %s run=%ld rss_kb=%ld fds=%d spool_files=%zu rows=%ld memos=%ld "
               "failed_runs=%ld\n",
               driver.c_str(), run, ResidentKilobytes(), OpenDescriptors(), spool, rows, memos,
               failed);
        fflush(stdout);
        if (spool != 0) clean = false;
      }
    }
    if (failed != 0) clean = false;
  }
  exports.SQLTermPhysicalDatabase(0);
  return clean ? 0 : 1;
}

}  // namespace
}  // namespace tamarind::testing

int main(int argc, char** argv) { return tamarind::testing::Main(argc, argv); }
