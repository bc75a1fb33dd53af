// Exports of the plug-in frame: start and end of use, the interface version, the fixed
// capability answers and the operations this server does not offer. Apart from init and
// term none of them touches ODBC, allocates or shows anything. The widths of the stores are
// part of the interface: two bytes, except for the index answers, which take four.
#include "plugin/export_guard.h"
#include "plugin/lifetime.h"
#include "tamarind/host_records.h"

using tamarind::HostSlot;
using tamarind::kPhysNotOffered;
using tamarind::kPhysSuccess;
using tamarind::PhysResult;

extern "C" {

// The interface version the plug-in speaks: 1.17. The host decides from it which exports
// and record layouts it may use.
PhysResult TAMARIND_STDCALL PhysSQLVersionNumber(int16_t* major, int16_t* minor, HostSlot) {
  *major = 1;
  *minor = 17;
  return kPhysSuccess;
}

// Yes: the host may hand the plug-in a name and have it opened as a data file.
PhysResult TAMARIND_STDCALL SQLCanRecognizeDataFile(int16_t* answer, HostSlot) {
  *answer = 1;
  return kPhysSuccess;
}

// Yes: the plug-in describes a data file's fields (SQLFetchDataFileInfo).
PhysResult TAMARIND_STDCALL SQLCanFetchDataFileInfo(int16_t* answer, HostSlot) {
  *answer = 1;
  return kPhysSuccess;
}

// The host's code 3 for the index information the plug-in delivers (SQLFetchDataFileIndexInfo);
// what the code distinguishes is the host's own, 3 is the value it expects from this server.
// A 32-bit store.
PhysResult TAMARIND_STDCALL SQLCanFetchDataFileIndexInfo(int32_t* answer, HostSlot) {
  *answer = 3;
  return kPhysSuccess;
}

// No: the plug-in never builds an index; the database has the ones it has. A 32-bit store.
PhysResult TAMARIND_STDCALL SQLCanBuildIndex(int32_t* answer, HostSlot) {
  *answer = 0;
  return kPhysSuccess;
}

// Yes: the host may ask for a number of records of the recurring record at a time.
PhysResult TAMARIND_STDCALL SQLCanFetchNRecurringRecords(int16_t* answer, HostSlot) {
  *answer = 1;
  return kPhysSuccess;
}

// Yes: records come in the order the host asks for (the ORDER BY of the built query), so the
// host need not sort them itself.
PhysResult TAMARIND_STDCALL SQLCanReadSortedOrder(int16_t* answer, HostSlot) {
  *answer = 1;
  return kPhysSuccess;
}

// Yes: the host's selection ranges go to the server as conditions of the WHERE clause, so only
// the records in range are read.
PhysResult TAMARIND_STDCALL SQLCanReadRangeOfValues(int16_t* answer, HostSlot) {
  *answer = 1;
  return kPhysSuccess;
}

// No and no: the plug-in locks no records (SQLUseRecordLocking is not offered).
PhysResult TAMARIND_STDCALL SQLCanUseRecordLocking(int16_t* a, int16_t* b, HostSlot) {
  *a = 0;
  *b = 0;
  return kPhysSuccess;
}

// No and no: the plug-in locks no files (SQLUseFileLocking is not offered).
PhysResult TAMARIND_STDCALL SQLCanUseFileLocking(int16_t* a, int16_t* b, HostSlot) {
  *a = 0;
  *b = 0;
  return kPhysSuccess;
}

// The host's compatibility codes 1, 1, 0: what each distinguishes is the host's own; these are
// the values it expects from this server.
PhysResult TAMARIND_STDCALL SQLServerCompatible(int16_t* a, int16_t* b, int16_t* c, HostSlot) {
  *a = 1;
  *b = 1;
  *c = 0;
  return kPhysSuccess;
}

PhysResult TAMARIND_STDCALL SQLUseRecordLocking(HostSlot, HostSlot) { return kPhysNotOffered; }

PhysResult TAMARIND_STDCALL SQLUseFileLocking(HostSlot, HostSlot) { return kPhysNotOffered; }

PhysResult TAMARIND_STDCALL SQLChooseSQLTable(HostSlot, HostSlot, HostSlot, HostSlot) {
  return kPhysNotOffered;
}

// Never recognises a data file: data files are opened by the other two open exports.
PhysResult TAMARIND_STDCALL SQLOpenDataAndIndexFileIfRecog(HostSlot, HostSlot, HostSlot,
                                                           HostSlot, int16_t* recognized,
                                                           HostSlot, void** dataFile,
                                                           HostSlot) {
  *recognized = 0;
  *dataFile = nullptr;
  return kPhysSuccess;
}

PhysResult TAMARIND_STDCALL SQLInitPhysicalDatabase(HostSlot) {
  return tamarind::GuardExport([] {
    tamarind::InitPhysicalDatabase();
    return kPhysSuccess;
  });
}

PhysResult TAMARIND_STDCALL SQLTermPhysicalDatabase(HostSlot) {
  return tamarind::GuardExport([] {
    tamarind::TermPhysicalDatabase();
    return kPhysSuccess;
  });
}

}  // extern "C"
