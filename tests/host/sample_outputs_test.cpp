// What the reference host prints for the sample database and the sample report,
// byte for byte: the query in its display layout, every row as CSV and as a
// table, lookups by key, the table list and the field and index information of
// each table. A change of the plug-in that changes any of it on purpose records
// the new output here (TAMARIND_RECORD_SAMPLE_OUTPUTS=1 writes the files
// instead of comparing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "host/host_runner.h"
#include "support/odbc_environment.h"
#include "support/temp_dir.h"

namespace {

using tamarind::testing::HostOutput;
using tamarind::testing::Quoted;
using tamarind::testing::ReadFile;
using tamarind::testing::RunHost;
using tamarind::testing::ScopedEnv;
using tamarind::testing::TempDir;

constexpr char kSampleDsn[] = "TamarindSample";

struct SampleCommand {
  const char *fixture;    // file name in tests/host/fixtures/sample
  const char *arguments;  // REPORT stands for the sample report's path
};

constexpr SampleCommand kCommands[] = {
    {"sql.txt", "sql REPORT"},
    {"run.csv", "run --csv REPORT"},
    {"run.txt", "run REPORT"},
    {"lookup.csv", "lookup --csv REPORT 1 2 3 4 5 99"},
    {"lookup_orders.csv", "lookup --csv REPORT --table Orders --key OrderId 1824 1822 1 9999"},
    {"tables.txt", "tables TamarindSample"},
    {"tables_all.txt", "tables TamarindSample --tables --views --system --synonyms"},
    {"fields_customers.txt", "fields TamarindSample Customers"},
    {"fields_orders.txt", "fields TamarindSample Orders"},
    {"fields_employees.txt", "fields TamarindSample Employees"},
    {"fields_products.txt", "fields TamarindSample Products"},
    {"fields_order_items.txt", "fields TamarindSample \"Order Items\""},
};

class SampleOutputs : public ::testing::TestWithParam<SampleCommand> {
 protected:
  static void SetUpTestSuite() {
    tamarind::testing::TestOdbc().AddDataSource(
        {kSampleDsn, tamarind::testing::kSqliteDriver, {{"Database", TAMARIND_SAMPLE_DB_PATH}}});
  }

  TempDir windir_;  // no vellum.ini: no row limit
  TempDir tmp_;
  ScopedEnv windirEnv_{"TAMARIND_WINDIR", windir_.path()};
  ScopedEnv tmpEnv_{"TMPDIR", tmp_.path()};
  ScopedEnv scriptEnv_{"TAMARIND_UI_SCRIPT", std::nullopt};
};

// The rows of a report and its lookups are the same, byte for byte, when the plug-in reads every
// value with its own SQLGetData (FetchBlockRows=0) instead of fetching blocks of bound rows.
TEST_P(SampleOutputs, AreTheRecordedOnesReadRowByRow) {
  std::string arguments = GetParam().arguments;
  if (arguments.rfind("run", 0) != 0 && arguments.rfind("lookup", 0) != 0) {
    GTEST_SKIP() << "reads no rows";
  }
  windir_.Write("vellum.ini", "[Tamarind Reports]\nFetchBlockRows=0\n");
  const std::string report =
      Quoted(std::string(TAMARIND_SOURCE_DIR) + "/sample/reports/orders.json");
  arguments.replace(arguments.find("REPORT"), 6, report);
  if (arguments.rfind("run", 0) == 0) arguments += " --yes";
  HostOutput output = RunHost(arguments);
  ASSERT_EQ(output.status, 0) << output.err;
  const std::string path =
      std::string(TAMARIND_SOURCE_DIR) + "/tests/host/fixtures/sample/" + GetParam().fixture;
  EXPECT_EQ(output.out, ReadFile(path)) << "tamarind-host " << arguments;
}

TEST_P(SampleOutputs, AreTheRecordedOnes) {
  std::string arguments = GetParam().arguments;
  const std::string report =
      Quoted(std::string(TAMARIND_SOURCE_DIR) + "/sample/reports/orders.json");
  size_t at = arguments.find("REPORT");
  if (at != std::string::npos) arguments.replace(at, 6, report);
  // The count question of the sample report is answered Yes, as a person
  // running it would.
  if (arguments.rfind("run", 0) == 0) arguments += " --yes";

  HostOutput output = RunHost(arguments);
  ASSERT_EQ(output.status, 0) << output.err;
  EXPECT_EQ(output.err, "");
  const std::string path =
      std::string(TAMARIND_SOURCE_DIR) + "/tests/host/fixtures/sample/" + GetParam().fixture;
  if (std::getenv("TAMARIND_RECORD_SAMPLE_OUTPUTS") != nullptr) {
    std::ofstream(path, std::ios::binary) << output.out;
    return;
  }
  EXPECT_EQ(output.out, ReadFile(path)) << "tamarind-host " << arguments;
}

INSTANTIATE_TEST_SUITE_P(Sample, SampleOutputs, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<SampleCommand> &info) {
                           std::string name = info.param.fixture;
                           return name.substr(0, name.find('.')) +
                                  (name.find(".csv") != std::string::npos ? "Csv" : "Text");
                         });

}  // namespace
