// Exports of log-on and log-off, the connection facts and the data-source list. Each one
// unpacks its arguments and forwards.
#include "odbc/connection.h"
#include "odbc/data_sources.h"
#include "odbc/logon.h"
#include "plugin/export_guard.h"
#include "tamarind/host_records.h"

using tamarind::Connection;
using tamarind::GuardExport;
using tamarind::HostSlot;
using tamarind::kPhysSuccess;
using tamarind::PhysResult;

extern "C" {

PhysResult TAMARIND_STDCALL SQLLogOnSQLServerVer16(tamarind::LogOnInfo* info, Connection** out,
                                                   char* password, int16_t connectOnly,
                                                   char* errorText) {
  return GuardExport([&] {
    // A failure escaping as an exception must not leave the host a half-made record.
    *out = nullptr;
    // LogOn's own result code reaches the host unchanged; only an exception is replaced, by 2 or
    // 7.
    return tamarind::LogOn(info, out, password, connectOnly, errorText);
  });
}

// Only the third argument is used, and it must be an ODBC connection handle, as the cast checks
// nothing. No Connection is handed back and the answer is success in every case.
PhysResult TAMARIND_STDCALL SQLLogOnSQLServerWithPrivateInfo(HostSlot, HostSlot, void* hdbc,
                                                             HostSlot) {
  tamarind::LendConnection(static_cast<SQLHDBC>(hdbc));
  return kPhysSuccess;
}

PhysResult TAMARIND_STDCALL SQLLogOffSQLServer(Connection* connection, HostSlot) {
  return GuardExport([&] {
    // The pointer comes by value, so the host's own copy keeps its old value, unlike in
    // SQLCloseDataFile, which receives the pointer's address.
    tamarind::LogOff(connection);
    return kPhysSuccess;
  });
}

PhysResult TAMARIND_STDCALL SQLFetchConnectInfo(Connection* connection,
                                                tamarind::ConnectInfo* info, HostSlot) {
  return GuardExport([&] {
    tamarind::FetchConnectInfo(connection, info);
    return kPhysSuccess;
  });
}

// There is no error text argument, so the result code is all the host learns of a failure.
PhysResult TAMARIND_STDCALL SQLFetchDatabaseNameVer17(char** names, uint16_t maxCount,
                                                      uint16_t* count, const char* filter,
                                                      HostSlot) {
  return GuardExport([&] { return tamarind::FetchDatabaseNames(names, maxCount, count, filter); });
}

// Takes the count by value in the same 16 bits that SQLFetchDatabaseNameVer17 uses. It runs
// without GuardExport, so FreeDatabaseNames must not throw.
PhysResult TAMARIND_STDCALL SQLFreeDatabaseNameVer17(char** names, uint16_t count, HostSlot) {
  tamarind::FreeDatabaseNames(names, count);
  return kPhysSuccess;
}

}  // extern "C"
