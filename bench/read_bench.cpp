// The read path: rows delivered through ReadNextRecurringRecord (the code the export
// SQLReadNextRecurringRecord runs) against a raw loop that makes the same SQLFetch and SQLGetData
// calls, with the same C types, declared sizes and receive areas, on the same executed statement,
// and converts nothing.
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.h"
#include "catalog/data_file.h"
#include "parts.h"
#include "query/query_state.h"
#include "reading/record_reading.h"
#include "support/memory.h"

#if TAMARIND_HAVE_CALLGRIND
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#define RUNNING_ON_VALGRIND 0
#endif

namespace tamarind::bench {
namespace {

// The read table's columns in SELECT order, the binding each must get, and the read the plug-in
// makes for it (the recurring forms of value_conversion.cpp). The raw loop makes these reads; a
// binding that differs fails the benchmark, so the two cannot drift apart.
struct ColumnRead {
  const char* name;
  uint16_t hostType;
  int16_t sqlType;
  SQLSMALLINT cType;
  SQLLEN size;
  bool text;  // into the 256-byte text area, else into the 64-byte fixed area
};
constexpr ColumnRead kColumns[] = {
    {"id", kHostInteger32, SQL_INTEGER, SQL_C_DEFAULT, 4, false},
    {"quantity", kHostInteger32, SQL_INTEGER, SQL_C_DEFAULT, 4, false},
    {"price", kHostNumber, SQL_DOUBLE, SQL_C_DEFAULT, 8, false},
    {"weight", kHostNumber, SQL_DOUBLE, SQL_C_DEFAULT, 8, false},
    // SQLite reports NUMERIC as SQL_DOUBLE: a double, times 100.
    {"amount", kHostNumber, SQL_DOUBLE, SQL_C_DEFAULT, 8, false},
    {"rate", kHostNumber, SQL_DOUBLE, SQL_C_DEFAULT, 8, false},
    {"day", kHostDate, SQL_DATE, SQL_C_DEFAULT, 6, false},
    {"stamp", kHostDate, SQL_TIMESTAMP, SQL_C_DEFAULT, 16, false},
    {"code", kHostString, SQL_VARCHAR, SQL_C_CHAR, 255, true},
    {"label", kHostString, SQL_VARCHAR, SQL_C_CHAR, 255, true},
};
constexpr size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];
// The "numeric" variant presents "amount" as SQL_NUMERIC, as server drivers report NUMERIC columns:
// it is then read as text and converted (TextToNumber, times 100).
constexpr size_t kNumericColumn = 4;
constexpr ColumnRead kNumericAsText = {"amount", kHostNumber, SQL_NUMERIC, SQL_C_CHAR, 255, true};

struct RawRead {
  SQLUSMALLINT column;
  SQLSMALLINT cType;
  SQLLEN size;
  bool text;
};

// The plug-in's loop, as the host runs it for a one-table report: one call per row until no record
// is delivered (or `maxRows` rows, for a warm-up).
__attribute__((noinline)) int64_t PluginReadLoop(DataFile* dataFile, uint8_t* record,
                                                 int16_t* flags, int64_t maxRows) {
  char errorText[256] = "";
  int16_t recordRead = 0;
  int32_t reserved = 0;
  int64_t rows = 0;
  while (rows < maxRows &&
         ReadNextRecurringRecord(dataFile, record, flags, nullptr, nullptr, &recordRead, &reserved,
                                 errorText) == 0 &&
         recordRead == 1) {
    ++rows;
  }
  if (errorText[0] != '\0') Fail(std::string("reading failed: ") + errorText);
  return rows;
}

// The same calls with nothing around them.
__attribute__((noinline)) int64_t RawReadLoop(SQLHSTMT hstmt, const RawRead* reads, size_t count,
                                              int64_t maxRows) {
  alignas(8) uint8_t fixed[64];
  char text[256];
  int64_t rows = 0;
  while (rows < maxRows && SQL_SUCCEEDED(SQLFetch(hstmt))) {
    for (size_t k = 0; k < count; ++k) {
      const RawRead& read = reads[k];
      SQLLEN indicator = 0;
      SQLRETURN rc =
          SQLGetData(hstmt, read.column, read.cType,
                     read.text ? static_cast<SQLPOINTER>(text) : fixed, read.size, &indicator);
      if (!SQL_SUCCEEDED(rc)) Fail("SQLGetData failed: " + StatementMessage(hstmt));
    }
    ++rows;
  }
  return rows;
}

// The read table opened, its ten fields flagged for the recurring record, and the reads the
// bindings call for.
class ReadSetup {
 public:
  ReadSetup(const char* dataSource, bool numericAsText)
      : session_(dataSource), table_(session_.connection(), "readings") {
    std::vector<ColumnRead> columns(kColumns, kColumns + kColumnCount);
    if (numericAsText) {
      columns[kNumericColumn] = kNumericAsText;
      table_.Field(kNumericAsText.name)->sqlType = kNumericAsText.sqlType;
    }
    for (const ColumnRead& column : columns) table_.Recurring(column.name);
    record_.assign(table_.RecurringSize() + 16, 0);
    flags_.assign(kColumnCount + 1, 0);
    Execute();
    const QueryState* state = table_.dataFile()->queryState;
    if (state->bindingCount != kColumnCount || state->flatBindingCount != 0) {
      Fail("the read query has other bindings than the benchmark expects");
    }
    for (size_t k = 0; k < kColumnCount; ++k) {
      const ColumnBinding& binding = state->bindings[k];
      if (binding.hostType != columns[k].hostType || binding.sqlType != columns[k].sqlType) {
        Fail(std::string("column ") + columns[k].name + ": host type " +
             std::to_string(binding.hostType) + ", SQL type " + std::to_string(binding.sqlType) +
             " (the raw loop would read it differently)");
      }
      reads_.push_back({binding.columnNumber, columns[k].cType, columns[k].size, columns[k].text});
    }
  }

  void Execute() { ExecuteQuery(session_.connection(), {&table_}); }

  int64_t PluginLoop(int64_t maxRows = INT64_MAX) {
    return PluginReadLoop(table_.dataFile(), record_.data(), flags_.data(), maxRows);
  }
  int64_t RawLoop(int64_t maxRows = INT64_MAX) {
    return RawReadLoop(table_.dataFile()->statement.Handle(), reads_.data(), reads_.size(),
                       maxRows);
  }

  // Executes the query and reads every row through the plug-in; *allocations receives the allocator
  // calls made while reading.
  int64_t PluginPass(double* seconds, uint64_t* allocations) {
    Execute();
    uint64_t before = allocation::CallCount();
    double start = Now();
    int64_t rows = PluginLoop();
    *seconds = Now() - start;
    *allocations = allocation::CallCount() - before;
    return rows;
  }

  int64_t RawPass(double* seconds) {
    Execute();
    double start = Now();
    int64_t rows = RawLoop();
    *seconds = Now() - start;
    return rows;
  }

 private:
  Session session_;
  Table table_;
  std::vector<uint8_t> record_;
  std::vector<int16_t> flags_;
  std::vector<RawRead> reads_;
};

void CheckRows(int64_t rows, int32_t expected, const char* loop) {
  if (rows != expected) {
    Fail(std::string(loop) + " loop read " + std::to_string(rows) + " rows, not " +
         std::to_string(expected));
  }
}

// A pass takes a third of a second; the best of five is steady enough on a busy machine.
constexpr int kReadRounds = 5;

struct Variant {
  const char* name;  // in the result keys and the callgrind dump names
  bool numericAsText;
};
constexpr Variant kVariants[] = {{"native", false}, {"numeric", true}};

}  // namespace

void RunReadBenchmark() {
  for (const Variant& variant : kVariants) {
    ReadSetup setup(kReadDsn, variant.numericAsText);
    const std::string prefix = std::string("read.") + variant.name;
    double pluginBest = 1e30;
    double rawBest = 1e30;
    uint64_t allocations = 0;
    for (int round = 0; round < kReadRounds; ++round) {
      // The order alternates, so neither loop always runs on a warmer machine.
      for (int side = 0; side < 2; ++side) {
        double seconds = 0;
        if ((round + side) % 2 == 0) {
          uint64_t calls = 0;
          CheckRows(setup.PluginPass(&seconds, &calls), kReadRows, "the plug-in");
          pluginBest = std::min(pluginBest, seconds);
          allocations = std::max(allocations, calls);
          Note(prefix + ", plug-in: " + std::to_string(seconds) + " s");
        } else {
          CheckRows(setup.RawPass(&seconds), kReadRows, "the raw");
          rawBest = std::min(rawBest, seconds);
          Note(prefix + ", raw loop: " + std::to_string(seconds) + " s");
        }
      }
    }
    Emit(prefix + ".plugin_seconds", pluginBest);
    Emit(prefix + ".raw_seconds", rawBest);
    Emit(prefix + ".allocations_per_row", static_cast<double>(allocations) / kReadRows);
  }
  Emit("read.rows", kReadRows);
  Emit("read.columns", kColumnCount);
}

void RunReadInstructions() {
  if (!RUNNING_ON_VALGRIND) Note("not running under callgrind: no instruction counts");
  for (const Variant& variant : kVariants) {
    ReadSetup setup(kReadSmallDsn, variant.numericAsText);
    // A short pass of each first, uninstrumented, binds what is bound lazily and makes the driver's
    // first buffers; then each loop is counted alone over the whole result.
    setup.Execute();
    setup.PluginLoop(1000);
    setup.Execute();
    setup.RawLoop(1000);

    // The dump names outlive the requests that pass them.
    const std::string pluginDump = std::string("plugin-read-") + variant.name;
    const std::string rawDump = std::string("raw-read-") + variant.name;
    setup.Execute();
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
    int64_t rows = setup.PluginLoop();
    CALLGRIND_DUMP_STATS_AT(pluginDump.c_str());
    CALLGRIND_STOP_INSTRUMENTATION;
    CheckRows(rows, kReadInstructionRows, "the plug-in");

    setup.Execute();
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
    rows = setup.RawLoop();
    CALLGRIND_DUMP_STATS_AT(rawDump.c_str());
    CALLGRIND_STOP_INSTRUMENTATION;
    CheckRows(rows, kReadInstructionRows, "the raw");
  }
  Emit("instructions.rows", kReadInstructionRows);
}

}  // namespace tamarind::bench
