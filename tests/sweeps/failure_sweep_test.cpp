// Whole host flows run through the exports while one allocation, or one ODBC call, fails at
// every position in turn. At every position each export must answer a result of its
// documented set, leave the host's out pointers null or valid, keep its message within the
// ErrorText limit, and leave no memory, ODBC handle, global block or spool file behind once
// the host has cleaned up.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <string>

#include "support/memory.h"
#include "support/odbc_interposer.h"
#include "sweeps/host_flows.h"

namespace tamarind::testing {
namespace {

class FailureSweep : public SweepFixture, public ::testing::WithParamInterface<Flow> {
 protected:
  FailureSweep() : SweepFixture(GetParam()) {}
};

// Bounds the sweeps: no flow makes this many allocations or ODBC calls.
constexpr int kMaxPositions = 1500;

TEST_P(FailureSweep, EveryAllocationFailureIsReportedAndCleanedUp) {
  int n = 1;
  for (; n <= kMaxPositions; ++n) {
    std::string where = std::string("allocation ") + std::to_string(n);
    SCOPED_TRACE(where);
    Host host(false);
    allocation::FailNth(static_cast<uint64_t>(n));
    RunFlow(host);
    bool happened = allocation::InjectedFailureHappened();
    allocation::FailNth(0);
    ExpectNothingLeft(where);
    if (!happened || HasFailure()) break;
  }
  EXPECT_LT(n, kMaxPositions);
  RecordProperty("allocations", n - 1);
}

// Memory that stays short from the n-th allocation on: the cleanup paths get no memory either.
TEST_P(FailureSweep, MemoryRunningOutAtEveryPointIsReportedAndCleanedUp) {
  int n = 1;
  for (; n <= kMaxPositions; ++n) {
    std::string where = std::string("allocations from ") + std::to_string(n);
    SCOPED_TRACE(where);
    Host host(false);
    allocation::FailFrom(static_cast<uint64_t>(n));
    RunFlow(host);
    bool happened = allocation::InjectedFailureHappened();
    allocation::FailFrom(0);
    ExpectNothingLeft(where);
    if (!happened || HasFailure()) break;
  }
  EXPECT_LT(n, kMaxPositions);
}

TEST_P(FailureSweep, EveryOdbcFailureIsReportedAndCleanedUp) {
  struct Variant {
    const char* name;
    SQLRETURN result;
    bool diagnostic;
    bool endsDataOnly;  // only for calls that can end data
  };
  const Variant variants[] = {
      {"SQL_ERROR with a diagnostic", SQL_ERROR, true, false},
      {"SQL_ERROR without a diagnostic", SQL_ERROR, false, false},
      {"SQL_INVALID_HANDLE", SQL_INVALID_HANDLE, false, false},
      {"SQL_NO_DATA_FOUND", SQL_NO_DATA_FOUND, false, true},
  };
  int k = 1;
  for (; k <= kMaxPositions; ++k) {
    std::string failed;  // the function the k-th call went to
    for (const Variant& variant : variants) {
      if (variant.endsDataOnly && failed != "SQLFetch" && failed != "SQLGetData" &&
          failed != "SQLExtendedFetch") {
        continue;
      }
      std::string where = "call " + std::to_string(k) + " (" +
                          (failed.empty() ? std::string("?") : failed) + ") " + variant.name;
      SCOPED_TRACE(where);
      layer::Reset();
      layer::Fault fault;
      fault.nth = k;
      fault.result = variant.result;
      if (variant.diagnostic) fault.diagnostic = layer::Diagnostic{"HY000", "made to fail", 7};
      layer::ArmFault(fault);
      Host host(true);
      RunFlow(host);
      int fired = layer::FaultsFired();
      if (failed.empty()) {
        for (const layer::CallRecord& call : layer::CallLog()) {
          if (call.answeredByLayer) {
            failed = call.function;
            break;
          }
        }
      }
      layer::Reset();
      if (failed == "SQLFreeStmt" || failed == "SQLFreeConnect" || failed == "SQLFreeEnv" ||
          failed == "SQLFreeHandle") {
        // A handle whose release the driver refused is still allocated; nothing can free it.
        handles_ = layer::OutstandingHandles();
      }
      ExpectNothingLeft(where);
      if (fired == 0) {
        RecordProperty("odbc_calls", k - 1);
        return;
      }
      if (HasFailure()) return;
    }
  }
  ADD_FAILURE() << "the flow makes more than " << kMaxPositions << " ODBC calls";
}

INSTANTIATE_TEST_SUITE_P(Flows, FailureSweep,
                         ::testing::Values(Flow::kCatalog, Flow::kExecute, Flow::kTextOnly,
                                           Flow::kLookup),
                         [](const ::testing::TestParamInfo<Flow>& info) {
                           return std::string(FlowName(info.param));
                         });
}  // namespace
}  // namespace tamarind::testing
