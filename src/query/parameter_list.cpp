#include "query/parameter_list.h"

#include <sqlext.h>

#include <cstring>

#include "odbc/result_codes.h"
#include "support/memory.h"

namespace tamarind {
namespace {

// Bytes of a parameter's value; 0 for a C type the selection never binds.
size_t ParameterValueSize(const BoundParameter& parameter) {
  switch (parameter.cType) {
    case SQL_C_CHAR:  // a timestamp bound as text
      return std::strlen(static_cast<const char*>(parameter.value)) + 1;
    case SQL_C_DATE:
    case SQL_C_TYPE_DATE:
      return sizeof(DATE_STRUCT);
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_TIMESTAMP:
      return sizeof(TIMESTAMP_STRUCT);
    default:
      return 0;
  }
}

}  // namespace

bool AddParameter(ParameterList* list, int16_t cType, int16_t sqlType, uint32_t precision,
                  const void* value, size_t valueSize) {
  if (list->count == UINT16_MAX) return false;  // the next number would not fit
  void* copy = Allocate(valueSize);
  if (copy == nullptr) return false;
  if (valueSize != 0) std::memcpy(copy, value, valueSize);
  // A list lives for one query call and holds a handful of dates, so it grows one entry at
  // a time.
  uint16_t count = static_cast<uint16_t>(list->count + 1);
  auto* entries = AllocateArray<BoundParameter>(count);
  if (entries == nullptr) {
    Release(copy);
    return false;
  }
  if (list->count != 0) std::memcpy(entries, list->entries, list->count * sizeof *entries);
  BoundParameter& added = entries[count - 1];
  added.number = count;
  added.cType = cType;
  added.sqlType = sqlType;
  added.precision = precision;
  added.scale = 0;
  added.value = copy;
  Release(list->entries);
  list->entries = entries;
  list->count = count;
  return true;
}

void RemoveLastParameter(ParameterList* list) {
  if (list->count == 0) return;
  --list->count;
  Release(list->entries[list->count].value);
  list->entries[list->count].value = nullptr;
}

void ReleaseParameterList(ParameterList* list) {
  for (uint16_t i = 0; i < list->count; ++i) Release(list->entries[i].value);
  Release(list->entries);
  list->entries = nullptr;
  list->count = 0;
}

PhysResult BindParameters(const Connection* connection, SQLHSTMT hstmt, const ParameterList& list,
                          char* errorText) {
  for (uint16_t i = 0; i < list.count; ++i) {
    const BoundParameter& parameter = list.entries[i];
    // Input only: SQLSetParam would bind the value as input/output, and psqlODBC then writes
    // the first result row of a procedure call into it.
    SQLRETURN rc = SQLBindParameter(hstmt, parameter.number, SQL_PARAM_INPUT, parameter.cType,
                                    parameter.sqlType, parameter.precision, parameter.scale,
                                    parameter.value, 0, nullptr);
    if (!OdbcSucceeded(rc)) return ReportOdbcResult(rc, connection, hstmt, errorText);
  }
  return kPhysSuccess;
}

PhysResult CopyParameters(const ParameterList& source, ParameterList* copy) {
  ReleaseParameterList(copy);
  for (uint16_t i = 0; i < source.count; ++i) {
    const BoundParameter& parameter = source.entries[i];
    size_t size = ParameterValueSize(parameter);
    if (size == 0) return kPhysCannotDo;
    if (!AddParameter(copy, parameter.cType, parameter.sqlType, parameter.precision,
                      parameter.value, size)) {
      return kPhysOutOfMemory;
    }
    copy->entries[i].number = parameter.number;
    copy->entries[i].scale = parameter.scale;
  }
  return kPhysSuccess;
}

}  // namespace tamarind
