// Export of the matching-record lookup: the records of one key value, read through the
// ordinary read path. It unpacks its arguments and forwards.
#include "plugin/export_guard.h"
#include "reading/lookup.h"
#include "tamarind/host_records.h"

using tamarind::Connection;
using tamarind::DataFile;
using tamarind::GuardExport;
using tamarind::HostSlot;
using tamarind::PhysResult;

extern "C" {

PhysResult TAMARIND_STDCALL SQLLookupMatchingRecurringRecord(
    Connection* connection, DataFile* dataFile, void* keyValue, HostSlot, int16_t keyValueType,
    int16_t newKey, uint8_t* recurringRecord, int16_t* recurringNullFlags, uint8_t* flatRecord,
    int16_t* flatNullFlags, int16_t* recordRead, char* errorText) {
  return GuardExport([&] {
    return tamarind::LookupMatchingRecurringRecord(
        connection, dataFile, keyValue, keyValueType, newKey, recurringRecord, recurringNullFlags,
        flatRecord, flatNullFlags, recordRead, errorText);
  });
}

}  // extern "C"
