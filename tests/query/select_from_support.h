// Shared pieces of the SELECT list, FROM clause and join order tests: the tables of a query
// made by hand (DataFile, DataFileInfo and FieldDescriptor records, no database), links
// between them, a connection whose driver traits are already cached, and the two-pass run
// of a clause builder with its length check.
#ifndef TAMARIND_TESTS_QUERY_SELECT_FROM_SUPPORT_H_
#define TAMARIND_TESTS_QUERY_SELECT_FROM_SUPPORT_H_

#include <gtest/gtest.h>
#include <sql.h>

#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/data_file.h"
#include "odbc/connection.h"
#include "query/clause_text.h"
#include "query/two_pass.h"
#include "query/query_input.h"
#include "query/query_state.h"
#include "support/memory.h"
#include "tamarind/host_records.h"

namespace tamarind::testing {

// A field of a hand-made table; by default a 9-character text read into neither record.
struct FieldSpec {
  std::string name;
  bool recurring = false;
  bool flat = false;
  int16_t hostType = kHostString;
  int16_t recurringOffset = 0;
  int16_t flatOffset = 0;
  int16_t hostLength = 10;
  int16_t columnSize = 9;
  int16_t sqlType = SQL_VARCHAR;
};

inline FieldSpec Recurring(std::string name) {
  FieldSpec field{std::move(name)};
  field.recurring = true;
  return field;
}

// The tables and links of one query. Every record stays at its address for the fixture's
// life; the aliases are writable (the writing pass sanitises them in place). The query
// states the builders hang on the data files are released with the fixture.
class QueryTables {
 public:
  // `correlationNames`: the SQL_CORRELATION_NAME answer (0 none, 1 different, 2 any).
  explicit QueryTables(const char* quote = "", int16_t correlationNames = 2,
                       int16_t maxTableNameLength = 0) {
    quote_ = quote;
    connection.correlationNameSupportOnce = 1;
    connection.correlationNameSupport = correlationNames;
    connection.identifierQuoteOnce = 1;
    std::strncpy(connection.identifierQuote, quote, sizeof connection.identifierQuote - 1);
    connection.maxTableNameLengthOnce = 1;
    connection.maxTableNameLength = maxTableNameLength;
    connection.driverIsJetFamilyOnce = 1;
    connection.driverIsSimbaFamilyOnce = 1;
    connection.dbmsIsRBaseOnce = 1;
    connection.dbmsIsOracleOnce = 1;
  }
  ~QueryTables() { ReleaseStates(); }
  QueryTables(const QueryTables&) = delete;
  QueryTables& operator=(const QueryTables&) = delete;

  void SetJet(bool jet) { connection.driverIsJetFamily = jet ? 1 : 0; }
  void SetSimba(bool simba) { connection.driverIsSimbaFamily = simba ? 1 : 0; }

  // Adds a table whose counts match its flags; returns its index. A null alias is kept null.
  size_t AddTable(const std::string& name, std::optional<std::string> alias,
                  std::vector<FieldSpec> fields = {}) {
    auto table = std::make_unique<Table>();
    table->name.assign(name.begin(), name.end());
    table->name.push_back('\0');
    table->hasAlias = alias.has_value();
    if (alias) {
      table->alias.assign(alias->begin(), alias->end());
      table->alias.push_back('\0');
    }
    table->specs = std::move(fields);
    uint16_t recurring = 0;
    uint16_t flat = 0;
    for (const FieldSpec& shape : table->specs) {
      FieldDescriptor field{};
      field.hostType = shape.hostType;
      field.hostLength = shape.hostLength;
      field.sqlType = shape.sqlType;
      field.columnSize = shape.columnSize;
      field.inRecurringRecord = shape.recurring ? 1 : 0;
      field.recurringOffset = shape.recurringOffset;
      field.inFlatRecord = shape.flat ? 1 : 0;
      field.flatOffset = shape.flatOffset;
      table->fields.push_back(field);
      recurring = static_cast<uint16_t>(recurring + (shape.recurring ? 1 : 0));
      flat = static_cast<uint16_t>(flat + (shape.flat ? 1 : 0));
    }
    for (size_t f = 0; f < table->fields.size(); ++f) {
      table->fields[f].name = const_cast<char*>(table->specs[f].name.c_str());
    }
    table->dataFile.tableName = table->name.data();
    std::strncpy(table->dataFile.identifierQuote, quote_.c_str(),
                 sizeof table->dataFile.identifierQuote - 1);
    table->dataFile.connection = &connection;
    table->info.tableAlias = table->hasAlias ? table->alias.data() : nullptr;
    table->info.fieldCount = static_cast<uint16_t>(table->fields.size());
    table->info.fields = table->fields.empty() ? nullptr : table->fields.data();
    table->info.recurringFieldCount = recurring;
    table->info.flatFieldCount = flat;
    tables_.push_back(std::move(table));
    return tables_.size() - 1;
  }

  DataFile& dataFile(size_t i) { return tables_[i]->dataFile; }
  DataFileInfo& info(size_t i) { return tables_[i]->info; }
  std::string alias(size_t i) const { return tables_[i]->info.tableAlias; }
  QueryState* state(size_t i) { return tables_[i]->dataFile.queryState; }

  uint16_t FieldIndex(size_t table, const std::string& name) const {
    const auto& specs = tables_[table]->specs;
    for (size_t f = 0; f < specs.size(); ++f) {
      if (specs[f].name == name) return static_cast<uint16_t>(f);
    }
    ADD_FAILURE() << "no field " << name;
    return 0;
  }

  // Adds a link between two tables of the query comparing the named fields pairwise.
  TableLink& AddLink(size_t from, size_t to, int16_t joinType,
                     const std::vector<std::pair<std::string, std::string>>& pairs) {
    return AddLinkTo(&info(from), &info(to), joinType, pairs, from, to);
  }
  // A link whose from-table record is not one of the query's.
  TableLink& AddForeignLink(DataFileInfo* foreign, size_t to, int16_t joinType) {
    TableLink link{};
    link.fromTable = foreign;
    link.toTable = &info(to);
    link.fieldPairCount = 1;
    link.joinType = joinType;
    links_.push_back(link);
    linkPointers_.push_back(&links_.back());
    return links_.back();
  }
  void AddNullLink() { linkPointers_.push_back(nullptr); }

  QueryInput Query(DriverFamilyCode family, bool display = false) {
    dataFilePointers_.clear();
    infoPointers_.clear();
    for (auto& table : tables_) {
      dataFilePointers_.push_back(&table->dataFile);
      infoPointers_.push_back(&table->info);
    }
    QueryInput query;
    query.connection = &connection;
    query.dataFiles = dataFilePointers_.data();
    query.infos = infoPointers_.data();
    query.tableCount = static_cast<uint16_t>(tables_.size());
    query.links = linkPointers_.data();
    query.linkCount = static_cast<uint16_t>(linkPointers_.size());
    query.driverFamily = family;
    query.display = display;
    return query;
  }

  // What the query export does on a failure: every table's state goes.
  void ReleaseStates() {
    for (auto& table : tables_) ReleaseQueryState(&table->dataFile);
  }

  Connection connection;

 private:
  struct Table {
    std::vector<char> name;
    std::vector<char> alias;
    bool hasAlias = false;
    std::vector<FieldSpec> specs;
    std::vector<FieldDescriptor> fields;
    DataFile dataFile;
    DataFileInfo info{};
  };

  TableLink& AddLinkTo(DataFileInfo* fromInfo, DataFileInfo* toInfo, int16_t joinType,
                       const std::vector<std::pair<std::string, std::string>>& pairs, size_t from,
                       size_t to) {
    TableLink link{};
    link.fromTable = fromInfo;
    link.toTable = toInfo;
    link.fieldPairCount = static_cast<uint16_t>(pairs.size());
    for (size_t i = 0; i < pairs.size() && i < 10; ++i) {
      link.fromFields[i] = FieldIndex(from, pairs[i].first);
      link.toFields[i] = FieldIndex(to, pairs[i].second);
    }
    link.joinType = joinType;
    links_.push_back(link);
    linkPointers_.push_back(&links_.back());
    return links_.back();
  }

  std::string quote_;
  std::vector<std::unique_ptr<Table>> tables_;
  std::deque<TableLink> links_;
  std::vector<TableLink*> linkPointers_;
  std::vector<DataFile*> dataFilePointers_;
  std::vector<DataFileInfo*> infoPointers_;
};

template <typename Builder>
TwoPassText RunBuilder(Builder builder, const QueryInput& query) {
  return RunTwoPasses([&](ClauseText& text) { return builder(query, text); });
}

// Runs `attempt` (returning the builder's result) with the n-th allocation from its start
// failing, for n = 1, 2, ... until an attempt meets no injected failure, which must then
// succeed. Every failing attempt must answer 2, and after each one, once the tables' states
// are released as the query export does on a failure, no block may be left.
template <typename Attempt>
void ExpectAllocationFailuresHandled(QueryTables& tables, Attempt attempt) {
  int64_t live = allocation::LiveBlocks();
  for (uint64_t n = 1; n < 1000; ++n) {
    allocation::FailNth(n);
    PhysResult result = attempt();
    bool failed = allocation::InjectedFailureHappened();
    allocation::FailNth(0);
    tables.ReleaseStates();
    EXPECT_EQ(allocation::LiveBlocks(), live) << "allocation " << n;
    if (!failed) {
      EXPECT_EQ(result, 0) << "allocation " << n;
      EXPECT_GT(n, 1u) << "nothing was allocated";
      return;
    }
    EXPECT_EQ(result, 2) << "allocation " << n;
  }
  ADD_FAILURE() << "still failing after 1000 allocations";
}

}  // namespace tamarind::testing

#endif  // TAMARIND_TESTS_QUERY_SELECT_FROM_SUPPORT_H_
