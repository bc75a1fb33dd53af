// Shared pieces of the ORDER BY, statement assembly and count estimate tests: hand-made
// tables of a query (no database needed), a connection whose driver traits are already
// cached, and the two-pass run of a clause builder with its length check.
#ifndef TAMARIND_TESTS_QUERY_ORDER_ASSEMBLY_SUPPORT_H_
#define TAMARIND_TESTS_QUERY_ORDER_ASSEMBLY_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalog/data_file.h"
#include "odbc/connection.h"
#include "query/clause_text.h"
#include "query/two_pass.h"
#include "query/query_input.h"
#include "tamarind/host_records.h"

namespace tamarind::testing {

// Fills the trait caches the text builders consult, so that no ODBC call is made.
inline void PresetTraits(Connection& connection, int16_t correlationNames, const char* quote,
                         int16_t maxTableNameLength = 0) {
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
  connection.ownerNamesSupportedOnce = 1;
  connection.qualifierNamesSupportedOnce = 1;
  connection.qualifierSeparatorOnce = 1;
}

// The DataFile and DataFileInfo records of a query's tables, made from (table name, alias)
// pairs; every data file uses `quote` as its identifier quote.
class HandMadeTables {
 public:
  HandMadeTables(Connection* connection, std::vector<std::pair<std::string, std::string>> tables,
                 const char* quote)
      : tables_(std::move(tables)) {
    for (auto& [name, alias] : tables_) {
      auto dataFile = std::make_unique<DataFile>();
      dataFile->tableName = name.data();
      std::strncpy(dataFile->identifierQuote, quote, sizeof dataFile->identifierQuote - 1);
      dataFile->connection = connection;
      DataFileInfo info = {};
      info.tableAlias = alias.data();
      dataFiles_.push_back(std::move(dataFile));
      infos_.push_back(info);
    }
    for (size_t i = 0; i < tables_.size(); ++i) {
      dataFilePointers_.push_back(dataFiles_[i].get());
      infoPointers_.push_back(&infos_[i]);
    }
  }
  ~HandMadeTables() {
    for (auto& dataFile : dataFiles_) dataFile->tableName = nullptr;  // not ours to free
  }
  HandMadeTables(const HandMadeTables&) = delete;
  HandMadeTables& operator=(const HandMadeTables&) = delete;

  DataFile& dataFile(size_t i) { return *dataFiles_[i]; }
  DataFileInfo& info(size_t i) { return infos_[i]; }
  // A query over these tables with no links, selections, sort order or edits.
  QueryInput Query(Connection* connection) {
    QueryInput query;
    query.connection = connection;
    query.dataFiles = dataFilePointers_.data();
    query.infos = infoPointers_.data();
    query.tableCount = static_cast<uint16_t>(tables_.size());
    query.driverFamily = kStarEqualsFamily;
    return query;
  }

 private:
  std::vector<std::pair<std::string, std::string>> tables_;
  std::vector<std::unique_ptr<DataFile>> dataFiles_;
  std::vector<DataFileInfo> infos_;
  std::vector<DataFile*> dataFilePointers_;
  std::vector<DataFileInfo*> infoPointers_;
};

}  // namespace tamarind::testing

#endif  // TAMARIND_TESTS_QUERY_ORDER_ASSEMBLY_SUPPORT_H_
