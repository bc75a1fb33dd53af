// The record-count estimate on the SQLite fixture: the count statement, the question above
// the threshold and its answers, the count handed to every table, and the quiet skip on every
// failure.
#include "query/count_estimate.h"

#include <gtest/gtest.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/automation.h"
#include "resources/resource_instance.h"
#include "odbc/result_codes.h"
#include "query/order_assembly_support.h"
#include "query/parameter_list.h"
#include "query/query_state.h"
#include "query/statement_assembly.h"
#include "support/memory.h"
#include "support/odbc_environment.h"
#include "support/odbc_interposer.h"
#include "support/plugin_connection.h"
#include "support/plugin_scope.h"

namespace tamarind {
namespace {

namespace layer = testing::odbc;
namespace posix = platform::posix;

constexpr char kQuestionCaption[] = "Estimating Results from Server";
constexpr UINT kYesNoQuestion = MB_YESNO | MB_ICONQUESTION;

// A FROM text of `rows` rows numbered 1 to `rows` in column x.
std::string Numbers(int rows) {
  return "(WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
         std::to_string(rows) + ") SELECT x FROM n)";
}

std::vector<std::string> ExecutedTexts(const char* function) {
  std::vector<std::string> texts;
  for (const layer::CallRecord& call : layer::CallLog()) {
    if (call.function == function && !call.texts.empty() && call.texts[0]) {
      texts.push_back(*call.texts[0]);
    }
  }
  return texts;
}

class CountEstimateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(connection_.ok()) << connection_.error();
    handles_ = layer::OutstandingHandles();
    live_ = allocation::LiveBlocks();
    previousCursor_ = platform::SetCursor(&cursor_);
    options_ = {0, 1, 1000};
    hostRecord_.hostOptions = &options_;
    // The first table has a QueryState, the second none, the third slot no data file.
    first_.queryState = &firstState_;
    dataFiles_[0] = &first_;
    dataFiles_[1] = &second_;
    dataFiles_[2] = nullptr;
    posix::SetMessageBoxResponder([this](const posix::MessageBoxCall&) {
      // The cursor is the user's again while the question is shown.
      EXPECT_EQ(platform::GetCursor(), &cursor_);
      return answer_;
    });
  }
  void TearDown() override {
    posix::ResetUserInterface();
    EXPECT_EQ(platform::GetCursor(), &cursor_);  // restored on every way out
    platform::SetCursor(previousCursor_);
    EXPECT_EQ(layer::OutstandingHandles(), handles_);
    EXPECT_EQ(allocation::LiveBlocks(), live_);
  }

  QueryInput Query() {
    QueryInput query;
    query.connection = connection_.get();
    query.hostRecord = &hostRecord_;
    query.dataFiles = dataFiles_;
    query.tableCount = 3;
    query.edits = &edits_;
    query.driverFamily = kJoinSyntaxFamily;
    query.errorText = errorText_;
    return query;
  }

  // Runs the estimate over the clause texts with a fresh call log. The SELECT list and the
  // ORDER BY list are given to show that the count statement uses neither.
  PhysResult Estimate(std::string from, std::string link = "", std::string selection = "",
                      const ParameterList& parameters = ParameterList()) {
    from_ = std::move(from);
    link_ = std::move(link);
    selection_ = std::move(selection);
    orderBy_ = "x DESC";
    ClauseTexts texts;
    texts.selectList = "x";
    texts.fromText = from_.c_str();
    texts.linkConditions = link_.data();
    texts.selectionConditions = selection_.data();
    texts.orderByList = orderBy_.data();
    layer::ClearCallLog();
    return EstimateRecordCount(Query(), texts, parameters);
  }

  testing::BuiltInPluginScope plugin_;
  layer::ScopedOdbcLayer layer_;
  testing::PluginConnection connection_{testing::kSqliteDsn};
  layer::HandleCounts handles_;
  int64_t live_ = 0;
  int cursor_ = 0;  // its address stands for the user's cursor
  HCURSOR previousCursor_ = nullptr;
  HostOptions options_;
  HostOptionsHolder hostRecord_ = {};
  QueryTextEdits edits_ = {};
  DataFile first_;
  DataFile second_;
  QueryState firstState_;
  DataFile* dataFiles_[3];
  int answer_ = IDYES;
  char errorText_[256] = "";
  std::string from_, link_, selection_, orderBy_;
};

TEST_F(CountEstimateTest, CountStatementOfTheCustomerReport) {
  // The tables do not exist in the fixture: the driver refuses, and the estimate is skipped
  // without a word after the statement has been seen.
  options_.countWarningThreshold = 0;
  EXPECT_EQ(Estimate("Customer Customer, Orders Orders", "Customer.CustID *= Orders.CustID",
                     "Orders.Amount >= 100 AND Customer.Region = 'West'"),
            0);
  EXPECT_EQ(ExecutedTexts("SQLExecDirect"),
            std::vector<std::string>{
                "SELECT  COUNT(*)  FROM Customer Customer, Orders Orders WHERE Customer.CustID "
                "*= Orders.CustID AND Orders.Amount >= 100 AND Customer.Region = 'West'"});
  EXPECT_TRUE(posix::MessageBoxHistory().empty());
  EXPECT_EQ(firstState_.estimatedCount, 0);
  EXPECT_STREQ(errorText_, "");
}

TEST_F(CountEstimateTest, CountsTheFixtureTable) {
  // Of the customers after the first only customer 4 lives in Leeds.
  edits_.whereSuffix = const_cast<char*>(" AND\r\n\tCustomers.City = 'Leeds'");
  options_.countWarningThreshold = 0;
  EXPECT_EQ(Estimate("Customers", "Customers.CustomerId > 1 ", ""), 0);
  EXPECT_EQ(ExecutedTexts("SQLExecDirect"),
            std::vector<std::string>{"SELECT  COUNT(*)  FROM Customers WHERE Customers.CustomerId "
                                     "> 1 AND   Customers.City = 'Leeds'"});
  ASSERT_EQ(posix::MessageBoxHistory().size(), 1u);
  EXPECT_EQ(posix::MessageBoxHistory()[0].text, "Warning: 1 records will be returned.\nProceed?");
  EXPECT_EQ(firstState_.estimatedCount, 1);
}

TEST_F(CountEstimateTest, AsksOnlyAboveTheThreshold) {
  struct Case {
    int rows;
    uint16_t threshold;
    int answer;
    PhysResult result;
    bool asked;
    uint16_t estimated;
  };
  const Case cases[] = {
      {1000, 1000, IDNO, 0, false, 1000}, {1001, 1000, IDYES, 0, true, 1001},
      {1001, 1000, IDNO, 6, true, 0},     {4, 0, IDYES, 0, true, 4},
      {0, 0, IDNO, 0, false, 0},          {65535, 65535, IDNO, 0, false, 65535},
      {65536, 65535, IDYES, 0, true, 0},  // an unsigned threshold: 65535 is no -1
      // Escape or the close box (IDCANCEL), or a box that could not be shown (0): only Yes
      // runs the query.
      {1001, 1000, IDCANCEL, 6, true, 0}, {1001, 1000, 0, 6, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, threshold " + std::to_string(c.threshold));
    posix::ResetUserInterface();
    posix::SetMessageBoxResponder([&](const posix::MessageBoxCall&) { return c.answer; });
    options_.countWarningThreshold = c.threshold;
    firstState_.estimatedCount = 0;
    std::string from = c.rows > 0 ? Numbers(c.rows) : "Customers WHERE 0 = 1";
    EXPECT_EQ(Estimate(from), c.result);
    EXPECT_EQ(firstState_.estimatedCount, c.estimated);
    ASSERT_EQ(posix::MessageBoxHistory().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      const posix::MessageBoxCall& box = posix::MessageBoxHistory()[0];
      EXPECT_EQ(box.text,
                "Warning: " + std::to_string(c.rows) + " records will be returned.\nProceed?");
      EXPECT_EQ(box.caption, kQuestionCaption);
      EXPECT_EQ(box.type, kYesNoQuestion);
      EXPECT_EQ(box.owner, platform::GetActiveWindow());
    }
  }
}

TEST_F(CountEstimateTest, SeveralCountRowsAreAddedUp) {
  // Seven groups of 10,000: the total is 70,000, of which the table keeps the low 16 bits.
  edits_.fromSuffix = const_cast<char*>(" GROUP BY x % 7");
  options_.countWarningThreshold = 65535;
  EXPECT_EQ(Estimate(Numbers(70000)), 0);
  EXPECT_EQ(layer::CallCount("SQLGetData"), 7);
  ASSERT_EQ(posix::MessageBoxHistory().size(), 1u);
  EXPECT_EQ(posix::MessageBoxHistory()[0].text,
            "Warning: 70000 records will be returned.\nProceed?");
  EXPECT_EQ(firstState_.estimatedCount, 4464);
}

TEST_F(CountEstimateTest, NothingRunsWhenTheHostAsksForNoEstimate) {
  for (int variant = 0; variant < 4; ++variant) {
    SCOPED_TRACE(variant);
    firstState_.estimatedCount = 77;
    options_.countEstimateEnabled = variant == 0 ? 0 : 1;
    hostRecord_.hostOptions = variant == 1 ? nullptr : &options_;
    QueryInput query = Query();
    if (variant == 2) query.hostRecord = nullptr;
    query.display = variant == 3;  // text-only mode
    options_.countWarningThreshold = 0;
    layer::ClearCallLog();
    from_ = "Customers";
    ClauseTexts texts;
    texts.fromText = from_.c_str();
    EXPECT_EQ(EstimateRecordCount(query, texts, ParameterList()), 0);
    EXPECT_TRUE(layer::CallLog().empty());
    EXPECT_TRUE(posix::MessageBoxHistory().empty());
    EXPECT_EQ(firstState_.estimatedCount, 77);
  }
}

TEST_F(CountEstimateTest, ParametersAreBoundForTheCount) {
  // Order lines 2 and 3 were ordered from February on.
  DATE_STRUCT february = {2023, 2, 1};
  BoundParameter parameter = {1, SQL_C_DATE, SQL_DATE, 10, 0, &february};
  ParameterList parameters;
  parameters.count = 1;
  parameters.entries = &parameter;
  EXPECT_EQ(Estimate("\"Order Lines\"", "", "\"Order Lines\".Ordered >= ?", parameters), 0);
  EXPECT_EQ(ExecutedTexts("SQLPrepare"),
            std::vector<std::string>{
                "SELECT  COUNT(*)  FROM \"Order Lines\" WHERE \"Order Lines\".Ordered >= ?"});
  EXPECT_EQ(layer::CallCount("SQLBindParameter"), 1);
  EXPECT_EQ(layer::CallCount("SQLExecute"), 1);
  EXPECT_EQ(layer::CallCount("SQLExecDirect"), 0);
  EXPECT_EQ(firstState_.estimatedCount, 2);
}

TEST_F(CountEstimateTest, FailuresSkipTheEstimateQuietly) {
  struct Case {
    const char* function;
    int nth;
    bool withParameter;
  };
  const Case cases[] = {
      {"SQLAllocStmt", 1, false},    {"SQLExecDirect", 1, false}, {"SQLFetch", 1, false},
      {"SQLFetch", 3, false},        {"SQLGetData", 2, false},    {"SQLPrepare", 1, true},
      {"SQLBindParameter", 1, true}, {"SQLExecute", 1, true},
  };
  // Seven count rows, so that a fetch or a read in the middle of them can fail too.
  edits_.whereSuffix = const_cast<char*>(" GROUP BY x % 7");
  options_.countWarningThreshold = 0;
  DATE_STRUCT date = {2023, 2, 1};
  BoundParameter parameter = {1, SQL_C_DATE, SQL_DATE, 10, 0, &date};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " call " + std::to_string(c.nth));
    ParameterList parameters;
    if (c.withParameter) {
      parameters.count = 1;
      parameters.entries = &parameter;
    }
    layer::FailNthCall(c.function, c.nth, SQL_ERROR,
                       layer::Diagnostic{"HY000", "injected failure", 0});
    EXPECT_EQ(Estimate(Numbers(70), "", c.withParameter ? "x > 0 AND ? IS NOT NULL" : "x > 0",
                       parameters),
              0);
    EXPECT_EQ(layer::FaultsFired(), 1);
    layer::Reset();
    EXPECT_TRUE(posix::MessageBoxHistory().empty());
    EXPECT_EQ(firstState_.estimatedCount, 0);
    EXPECT_EQ(layer::OutstandingHandles(), handles_);
  }
}

TEST_F(CountEstimateTest, OutOfMemorySkipsTheEstimate) {
  options_.countWarningThreshold = 0;
  allocation::FailNth(1);
  EXPECT_EQ(Estimate("Customers"), 0);
  EXPECT_TRUE(allocation::InjectedFailureHappened());
  allocation::FailNth(0);
  EXPECT_TRUE(layer::CallLog().empty());
  EXPECT_TRUE(posix::MessageBoxHistory().empty());
  EXPECT_EQ(firstState_.estimatedCount, 0);
}

// The question's strings from a language module: one that asks wsprintf for an argument that
// is never passed (the plug-in's own question is shown instead, so nothing unpassed is read),
// and one whose question is much longer than a loaded string.
class CountQuestionModuleTest : public CountEstimateTest {
 protected:
  void UseModule(const char* path) {
    module_ = platform::LoadLibraryA(path);
    ASSERT_NE(module_, nullptr) << path;
    Resources().resourceInstance = module_;
  }
  void TearDown() override {
    Resources().resourceInstance = Resources().pluginModule;
    if (module_ != nullptr) platform::FreeLibrary(module_);
    CountEstimateTest::TearDown();
  }
  HMODULE module_ = nullptr;
};

TEST_F(CountQuestionModuleTest, UntrustedQuestionIsNotFormatted) {
  UseModule(TAMARIND_COUNT_QUESTION_UNTRUSTED_MODULE);
  EXPECT_EQ(Estimate(Numbers(1001)), 0);
  ASSERT_EQ(posix::MessageBoxHistory().size(), 1u);
  EXPECT_EQ(posix::MessageBoxHistory()[0].text,
            "Warning: 1001 records will be returned.\nProceed?");
  // Loaded strings are cut to 127 characters.
  std::string caption = "Schaetzung der Ergebnismenge auf dem Server - ";
  for (int i = 0; i < 14; ++i) caption += "0123456789";
  EXPECT_EQ(posix::MessageBoxHistory()[0].caption, caption.substr(0, 127));
}

TEST_F(CountQuestionModuleTest, WideQuestionIsShownWhole) {
  UseModule(TAMARIND_COUNT_QUESTION_WIDE_MODULE);
  EXPECT_EQ(Estimate(Numbers(1001)), 0);
  ASSERT_EQ(posix::MessageBoxHistory().size(), 1u);
  EXPECT_EQ(posix::MessageBoxHistory()[0].text,
            "Warning: " + std::string(296, '0') +
                "1001 records will be returned. Please make sure that this many records are "
                "wanted before you go on.\nProceed?");
  EXPECT_EQ(posix::MessageBoxHistory()[0].caption, "Estimate");
}

}  // namespace
}  // namespace tamarind
