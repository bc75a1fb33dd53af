#include "reading/record_reading.h"

#include "catalog/data_file.h"
#include "plugin/result_codes.h"
#include "query/query_state.h"
#include "reading/value_conversion.h"

namespace tamarind {

PhysResult ReadNextRecurringRecord(DataFile* dataFile, uint8_t* recurringRecord,
                                   int16_t* recurringNullFlags, uint8_t* flatRecord,
                                   int16_t* flatNullFlags, int16_t* recordRead, int32_t* reserved,
                                   char* errorText) {
  if (recordRead != nullptr) *recordRead = 0;
  if (reserved != nullptr) *reserved = 0;
  // Reading needs a query's state; without one the data is simply at its end.
  QueryState* state = dataFile != nullptr ? dataFile->queryState : nullptr;
  if (state == nullptr) return kPhysSuccess;

  // The limit counts every record delivered through this data file since the query was
  // executed, lookups included.
  if (state->maxRecords > 0 &&
      state->recordsDelivered >= static_cast<uint32_t>(state->maxRecords)) {
    return kPhysSuccess;
  }
  // The data files of one query share one statement: only the first fetches, the others
  // read their columns of the row it fetched. End of data and fetch errors look alike.
  if (dataFile->isFirstInQuery != 0 && !OdbcSucceeded(dataFile->statement.Fetch())) {
    return kPhysSuccess;
  }

  PhysResult result =
      dataFile->fileKind == kStoredProcedure
          ? ReadProcedureFields(dataFile, recurringRecord, recurringNullFlags, flatRecord,
                                flatNullFlags, errorText)
          : ReadRecurringFields(dataFile, recurringRecord, recurringNullFlags, errorText);
  if (result != kPhysSuccess) return result;
  if (dataFile->isLastInQuery != 0) {
    result = ReadFlatFields(dataFile, flatRecord, flatNullFlags, errorText);
    if (result != kPhysSuccess) return result;
  }

  if (recordRead != nullptr) *recordRead = 1;
  ++state->recordsDelivered;
  return kPhysSuccess;
}

}  // namespace tamarind
