#include "query/order_by.h"

#include <cstring>

#include "catalog/data_file.h"
#include "catalog/identifier.h"
#include "odbc/result_codes.h"
#include "query/clause_text.h"
#include "query/column_qualifier.h"
#include "query/query_input.h"
#include "query/table_reference.h"
#include "support/memory.h"

namespace tamarind {
namespace {

// The qualifier, the point and the quoted column of one sort item.
PhysResult AppendSortColumn(const QueryInput& query, const SortItem& item, ClauseText& text) {
  const DataFile* dataFile = QualifyingDataFile(query, item.tableAlias);
  if (dataFile == nullptr) return kPhysCannotDo;
  // The qualifier is made from a sanitised copy: the host's alias stays as it is.
  OwnedText alias(DuplicateText(item.tableAlias != nullptr ? item.tableAlias : ""));
  if (alias.get() == nullptr) return kPhysOutOfMemory;
  SanitizeIdentifier(alias.get());
  return AppendColumnReference(text, query.connection, alias.get(), *dataFile, item.fieldName,
                               dataFile->identifierQuote);
}

}  // namespace

PhysResult BuildOrderBy(const QueryInput& query, ClauseText& text) {
  const SortList* sortList = query.sortList;
  if (sortList == nullptr || sortList->items == nullptr || sortList->count == 0) {
    return kPhysSuccess;
  }
  // Also counted: the layout's keyword, which the assembly writes in front of the list.
  text.Reserve(std::strlen(query.display ? "\r\nORDER BY\r\n    " : " ORDER BY "));
  const char* separator = LayoutOf(query).tableSeparator;
  for (uint16_t i = 0; i < sortList->count; ++i) {
    const SortItem& item = sortList->items[i];
    if (i > 0) text.Append(separator);
    PhysResult result = AppendSortColumn(query, item, text);
    if (result != kPhysSuccess) return result;
    text.Append(item.ascending != 0 ? " ASC" : " DESC");
  }
  return kPhysSuccess;
}

}  // namespace tamarind
