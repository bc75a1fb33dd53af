// Exports of the catalog: opening and closing data files, their field and index information.
// Each one unpacks its arguments and forwards.
#include "catalog/data_file.h"
#include "catalog/field_info.h"
#include "catalog/index_info.h"
#include "catalog/table_list.h"
#include "procedures/procedure_call.h"
#include "plugin/export_guard.h"
#include "tamarind/host_records.h"

using tamarind::Connection;
using tamarind::DataFile;
using tamarind::DataFileInfo;
using tamarind::GuardExport;
using tamarind::HostOptionsHolder;
using tamarind::HostSlot;
using tamarind::IndexInfo;
using tamarind::kPhysSuccess;
using tamarind::PhysResult;
using tamarind::TableListOptions;

extern "C" {

// The recognition flag and the result code are separate answers: a failed open still leaves
// `recognized` at 1 and tells of the failure through the code and errorText alone. The flag is
// stored outside the guard, so it stands even when the body throws.
PhysResult TAMARIND_STDCALL SQLOpenDataFileIfRecognizedVer19(
    Connection* connection, HostOptionsHolder* hostRecord, const char* name, int16_t fileKind,
    char** auxText, int16_t* recognized, DataFile** out, char* errorText) {
  *recognized = 1;  // before anything else, also when the open then fails
  return GuardExport([&] {
    // Only whether the host's text is empty matters: a non-empty one releases the statement.
    bool release = auxText != nullptr && *auxText != nullptr && (*auxText)[0] != '\0';
    // A null at either level of auxText counts as empty text. So *auxText = "x" gives release =
    // true, while "", a null *auxText and a null auxText all give false.
    return tamarind::OpenDataFile(connection, hostRecord, name, fileKind, release, out,
                                  errorText);
  });
}

// Ends in the same OpenDataFile as SQLOpenDataFileIfRecognizedVer19, but with release fixed to
// true and no recognition flag. The kind comes through a pointer here, which must not be null
// because it is read without a check.
PhysResult TAMARIND_STDCALL SQLOpenDataFileAndIndexChoice(Connection* connection,
                                                          HostOptionsHolder* hostRecord,
                                                          const char* name, int16_t* fileKind,
                                                          HostSlot, DataFile** out,
                                                          char* errorText) {
  return GuardExport([&] {
    return tamarind::OpenDataFile(connection, hostRecord, name, *fileKind, true, out, errorText);
  });
}

PhysResult TAMARIND_STDCALL SQLCloseDataFile(HostSlot, DataFile** dataFile, char*) {
  return GuardExport([&] {
    // CloseDataFile gets the address of the host's pointer, not the pointer itself. Nothing it
    // returns would be passed on: the host sees success unless an exception turns into 2 or 7.
    tamarind::CloseDataFile(dataFile);
    return kPhysSuccess;
  });
}

PhysResult TAMARIND_STDCALL SQLFetchDataFileInfo(DataFile* dataFile, HostSlot,
                                                 DataFileInfo** out, char* errorText) {
  // A stored procedure's fields are the columns of its result set; a table's come from the
  // catalog.
  return GuardExport([&] {
    // The kind kept in the open record decides, so the host need not repeat it, and dataFile must
    // not be null. Both branches deliver the same DataFileInfo type.
    return dataFile->fileKind == tamarind::kFileKindProcedure
               ? tamarind::FetchProcedureInfo(dataFile, out, errorText)
               : tamarind::FetchDataFileInfo(dataFile, out, errorText);
  });
}

// Runs without GuardExport, so FreeDataFileInfo must not let an exception out.
PhysResult TAMARIND_STDCALL SQLFreeDataFileInfo(DataFileInfo** info, char*) {
  tamarind::FreeDataFileInfo(info);
  return kPhysSuccess;
}

PhysResult TAMARIND_STDCALL SQLFetchDataFileIndexInfo(DataFile* dataFile, DataFileInfo* info,
                                                      IndexInfo** out, char*) {
  // Both records are dereferenced here and must exist beforehand; `info` is of the type
  // SQLFetchDataFileInfo delivers. The text slot is unnamed and stays untouched, so a failure
  // shows only in the result code.
  return GuardExport([&] { return tamarind::FetchDataFileIndexInfo(*dataFile, *info, out); });
}

PhysResult TAMARIND_STDCALL SQLFreeDataFileIndexInfo(IndexInfo** info, char*) {
  tamarind::FreeDataFileIndexInfo(info);
  return kPhysSuccess;
}

// `count` is 32 bits wide although maxCount has 16, and SQLFreeTableNameList takes 32 bits too.
// The database name exports use 16 bits for both, so the widths must not be mixed.
PhysResult TAMARIND_STDCALL SQLFetchTableNameListVer19(Connection* connection, HostSlot,
                                                       char** names, int16_t* kinds,
                                                       uint16_t maxCount, int32_t* count,
                                                       TableListOptions* options,
                                                       char* errorText) {
  return GuardExport([&] {
    return tamarind::FetchTableNameList(connection, names, kinds, maxCount, count, options,
                                        errorText);
  });
}

PhysResult TAMARIND_STDCALL SQLFreeTableNameList(char** names, int32_t count, char*) {
  return GuardExport([&] {
    tamarind::FreeTableNameList(names, count);
    return kPhysSuccess;
  });
}

}  // extern "C"
