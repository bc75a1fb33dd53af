// Faults the failure sweeps found, each kept as its own expectation.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <string>

#include "support/odbc_interposer.h"
#include "sweeps/host_flows.h"
#include "tamarind/host_records.h"

namespace tamarind::testing {
namespace {

class SweepRegression : public SweepFixture {
 protected:
  SweepRegression() : SweepFixture(Flow::kCatalog) {}
};

// A failed read of the columns catalog used to end the field list as its end of data does:
// a failed SQLFetch answered 0 with no fields (first row) or the fields read so far, and a
// column answering SQL_NO_DATA_FOUND answered 6. Each is now reported as an ODBC error.
TEST_F(SweepRegression, AFailedColumnsCatalogReadIsReportedNotACutFieldList) {
  struct Case {
    const char* function;
    int nth;
    SQLRETURN result;
  };
  const Case cases[] = {
      {"SQLFetch", 1, SQL_ERROR},
      {"SQLFetch", 3, SQL_ERROR},
      {"SQLGetData", 6, SQL_NO_DATA_FOUND},
  };
  Host host(true);
  Connection* connection = LogOn(host);
  ASSERT_NE(connection, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.nth));
    DataFile* dataFile = nullptr;
    int16_t recognized = 0;
    char* auxText = nullptr;
    char errorText[256] = "";
    ASSERT_EQ(SQLOpenDataFileIfRecognizedVer19(connection, &hostRecord_, "Order Lines", 1,
                                               &auxText, &recognized, &dataFile, errorText),
              0)
        << errorText;
    layer::FailNthCall(c.function, c.nth, c.result,
                       layer::Diagnostic{"HY000", "read made to fail", 0});
    DataFileInfo* info = Unwritten<DataFileInfo>();
    EXPECT_EQ(SQLFetchDataFileInfo(dataFile, 0, &info, errorText), 9);
    EXPECT_EQ(layer::FaultsFired(), 1);
    layer::Reset();
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(std::string(errorText).rfind("ODBC error: ", 0), 0u) << errorText;
    if (c.result == SQL_ERROR) {
      EXPECT_NE(std::strstr(errorText, "read made to fail"), nullptr) << errorText;
    }
    if (info != nullptr && info != Unwritten<DataFileInfo>()) SQLFreeDataFileInfo(&info, nullptr);
    SQLCloseDataFile(0, &dataFile, nullptr);
  }
  SQLLogOffSQLServer(connection, 0);
  ExpectNothingLeft("after the regression");
}

// A log-off whose SQLDisconnect failed used to free nothing: the connection was still
// connected, so SQLFreeConnect and then SQLFreeEnv were refused and both handles stayed.
TEST_F(SweepRegression, ALogOffWhoseDisconnectFailsStillFreesItsHandles) {
  for (SQLRETURN failure : {SQL_ERROR, SQL_INVALID_HANDLE}) {
    Host host(true);
    Connection* connection = LogOn(host);
    ASSERT_NE(connection, nullptr);
    layer::FailNthCall("SQLDisconnect", 1, failure,
                       layer::Diagnostic{"25000", "transaction in progress", 0});
    EXPECT_EQ(SQLLogOffSQLServer(connection, 0), 0);
    EXPECT_EQ(layer::FaultsFired(), 1);
    layer::Reset();
    ExpectNothingLeft("after the log-off");
  }
}
}  // namespace
}  // namespace tamarind::testing
