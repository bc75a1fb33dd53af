// Exports of record reading: the next record of a data file into the host's buffers. Each
// one unpacks its arguments and forwards.
#include "plugin/export_guard.h"
#include "reading/record_reading.h"
#include "tamarind/host_records.h"

using tamarind::Connection;
using tamarind::DataFile;
using tamarind::GuardExport;
using tamarind::PhysResult;

extern "C" {

PhysResult TAMARIND_STDCALL SQLReadNextRecurringRecord(Connection*, DataFile* dataFile,
                                                       uint8_t* recurringRecord,
                                                       int16_t* recurringNullFlags,
                                                       uint8_t* flatRecord, int16_t* flatNullFlags,
                                                       int16_t* recordRead, int32_t* reserved,
                                                       char* errorText) {
  return GuardExport([&] {
    return tamarind::ReadNextRecurringRecord(dataFile, recurringRecord, recurringNullFlags,
                                             flatRecord, flatNullFlags, recordRead, reserved,
                                             errorText);
  });
}

// The same read; the reserved out-argument is a variable of its own.
PhysResult TAMARIND_STDCALL SQLReadFlatRecord(Connection*, DataFile* dataFile,
                                              uint8_t* recurringRecord, int16_t* recurringNullFlags,
                                              uint8_t* flatRecord, int16_t* flatNullFlags,
                                              int16_t* recordRead, char* errorText) {
  return GuardExport([&] {
    int32_t reserved = 0;
    return tamarind::ReadNextRecurringRecord(dataFile, recurringRecord, recurringNullFlags,
                                             flatRecord, flatNullFlags, recordRead, &reserved,
                                             errorText);
  });
}

}  // extern "C"
