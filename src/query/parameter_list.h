// Values that travel to the driver as bound parameters rather than as literals: the dates and
// timestamps of the selection conditions.
#ifndef TAMARIND_QUERY_PARAMETER_LIST_H_
#define TAMARIND_QUERY_PARAMETER_LIST_H_

#include <sql.h>

#include <cstdint>

#include "tamarind/host_records.h"

namespace tamarind {

struct BoundParameter {
  uint16_t number;     // 1-based: the position of its "?" in the statement
  int16_t cType;       // SQL_C_DATE, SQL_C_TIMESTAMP, or SQL_C_CHAR for a timestamp as text
  int16_t sqlType;     // SQL_DATE or SQL_TIMESTAMP
  uint32_t precision;  // 0, 19 or 22
  int16_t scale;       // 0
  void* value;         // owned: a DATE_STRUCT, a TIMESTAMP_STRUCT or a NUL-terminated text
};

// Owns its entries and their values; lives for one query call.
struct ParameterList {
  uint16_t count = 0;
  BoundParameter* entries = nullptr;
};

// Appends a parameter with a copy of `value` (`valueSize` bytes); its number is the new
// count. False when memory is short (the list is unchanged).
bool AddParameter(ParameterList* list, int16_t cType, int16_t sqlType, uint32_t precision,
                  const void* value, size_t valueSize);

// Removes the last parameter and releases its value.
void RemoveLastParameter(ParameterList* list);

// Releases every value, then the array; the count becomes 0.
void ReleaseParameterList(ParameterList* list);

// Replaces *copy by owned copies of the parameters of `source`, numbers and values alike (a
// lookup keeps the parameters of its query this way). Results: 0; 2 when memory is short; 7
// for a value of a C type other than a date, a timestamp or a timestamp text. On a failure
// *copy holds the parameters copied so far.
PhysResult CopyParameters(const ParameterList& source, ParameterList* copy);

// Binds each parameter in order, as input only: SQLBindParameter(SQL_PARAM_INPUT) with the
// entry's C type, SQL type, precision, scale and value and a null length pointer. The first
// failure is reported with ReportOdbcResult (the connection and statement given) and its
// result returned; later parameters stay unbound. 0 when all are bound.
PhysResult BindParameters(const Connection* connection, SQLHSTMT hstmt,
                          const ParameterList& list, char* errorText);

}  // namespace tamarind

#endif  // TAMARIND_QUERY_PARAMETER_LIST_H_
