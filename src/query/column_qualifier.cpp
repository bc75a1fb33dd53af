#include "query/column_qualifier.h"

#include <cstring>

#include "catalog/data_file.h"
#include "odbc/connection.h"
#include "odbc/table_names.h"
#include "odbc/result_codes.h"
#include "query/query_input.h"

namespace tamarind {

PhysResult ColumnQualifier(Connection* connection, const char* alias, const DataFile& dataFile,
                           char* output, bool* aliasUsed) {
  output[0] = '\0';
  *aliasUsed = false;
  int16_t support = connection->CorrelationNameSupport();
  if (support == 0) {
    // The table name as one quoted name, nothing split off.
    size_t length = AppendQualifiedName(output, kQualifierSize, dataFile.tableName,
                                        dataFile.identifierQuote, 0, 0, 0, "");
    if (length == kQualifiedNameFailed) return kPhysOutOfMemory;
    if (length >= kQualifierSize) {
      output[0] = '\0';
      return kPhysCannotDo;
    }
    return kPhysSuccess;
  }
  *aliasUsed = true;
  size_t length = alias != nullptr ? std::strlen(alias) : 0;
  if (length == 0) return kPhysCannotDo;
  // Under "different" names the alias gets a "1", in place of its last character when it
  // is as long as the driver's longest table name; what fits the area is accepted.
  bool different = support == 1;
  bool replacesLast = false;
  if (different) {
    int16_t maximum = connection->MaxTableNameLength();
    replacesLast = maximum > 0 && length == static_cast<size_t>(maximum);
  }
  size_t written = different && !replacesLast ? length + 1 : length;
  if (written >= kQualifierSize) return kPhysCannotDo;
  std::memcpy(output, alias, length + 1);
  if (different) {
    if (replacesLast) --length;
    std::memcpy(output + length, "1", 2);
  }
  return kPhysSuccess;
}

DataFile* FindDataFileByAlias(const QueryInput& query, const char* alias) {
  if (alias == nullptr) return nullptr;
  for (uint16_t i = 0; i < query.tableCount; ++i) {
    const DataFileInfo* info = query.infos[i];
    if (info != nullptr && info->tableAlias != nullptr && std::strcmp(info->tableAlias, alias) == 0) {
      return query.dataFiles[i];
    }
  }
  return nullptr;
}

DataFile* QualifyingDataFile(const QueryInput& query, const char* alias) {
  if (query.connection->CorrelationNameSupport() == 0) return FindDataFileByAlias(query, alias);
  return query.tableCount > 0 ? query.dataFiles[0] : nullptr;
}

}  // namespace tamarind
