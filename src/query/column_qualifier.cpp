#include "query/column_qualifier.h"

#include <cstring>

#include "catalog/data_file.h"
#include "odbc/connection.h"
#include "odbc/table_names.h"
#include "query/query_input.h"

namespace tamarind {
namespace {

void CopyText(char* output, const char* text) {
  size_t length = text != nullptr ? strnlen(text, kQualifierSize - 1) : 0;
  if (length != 0) std::memcpy(output, text, length);  // a null alias copies nothing
  output[length] = '\0';
}

}  // namespace

bool ColumnQualifier(Connection* connection, const char* alias, const DataFile& dataFile,
                     char* output) {
  output[0] = '\0';
  switch (connection->CorrelationNameSupport()) {
    case 0:
      // The table name as one quoted name, nothing split off.
      AppendQualifiedName(output, kQualifierSize, dataFile.tableName, dataFile.identifierQuote,
                          0, 0, 0, "");
      return false;
    case 1: {
      CopyText(output, alias);
      size_t length = std::strlen(output);
      int16_t maximum = connection->MaxTableNameLength();
      if (maximum > 0 && length == static_cast<size_t>(maximum)) output[--length] = '\0';
      if (length + 1 < kQualifierSize) std::strcat(output, "1");
      return true;
    }
    default:
      CopyText(output, alias);
      return true;
  }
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
